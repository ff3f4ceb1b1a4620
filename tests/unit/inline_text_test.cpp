// Code spans, line breaks, backslash escapes, entities and unescapeText.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/markdown.h"
#include "markdown/parser.h"
#include "tests/unit/trace_case.h"
#include "tests/unit/trace_renderer.h"

namespace {

using markdown_test::trace;

constexpr int kDriver = 0x4df;

using markdown_test::expectTraces;

TEST(InlineText, EveryHandlerByteIsATrigger) {
  // The inline loop skips every byte outside the trigger set.
  for (int flags : {0, kDriver, 0x3fff}) {
    markdown_test::TraceRenderer r;
    markdown::parser p(&r, flags);
    for (int c = 0; c < 256; ++c) {
      if (p.inlineCallback[c] == nullptr) continue;
      EXPECT_TRUE(
          markdown::inlineTriggers::contains(static_cast<unsigned char>(c)))
          << "byte " << c << " flags " << flags;
    }
  }
}

TEST(InlineText, CodeSpans) {
  expectTraces({
      {"`code`", kDriver, "[p:[codespan:code]]"},
      {"``a`b``", kDriver, "[p:[codespan:a`b]]"},
      {"`` x ``", kDriver, "[p:[codespan:x]]"},
      // Only spaces are trimmed; the content is raw.
      {"` x*y*\\ `", kDriver, "[p:[codespan:x*y*\\]]"},
      {"`\nx\n`", kDriver, "[p:[codespan:\nx\n]]"},
      // An all-space span is consumed and writes nothing.
      {"a` `b", kDriver, "[p:ab]"},
      {"`abc", kDriver, "[p:`abc]"},
      // A longer closing run closes on its first bytes; the rest is text.
      {"`a``", kDriver, "[p:[codespan:a]`]"},
      {"``a```b", kDriver, "[p:[codespan:a]`b]"},
      // A run with no closing run as long is peeled byte by byte.
      {"```a``", kDriver, "[p:`[codespan:a]]"},
      {"`a\nb`", kDriver, "[p:[codespan:a\nb]]"},
  });
}

TEST(InlineText, LineBreaks) {
  expectTraces({
      {"foo  \nbar", 0, "[p:foo[br]bar]"},
      {"foo\nbar", markdown::ExtHardLineBreak, "[p:foo[br]bar]"},
      {"foo \nbar", markdown::ExtHardLineBreak, "[p:foo[br]bar]"},
      // Without a break the trailing spaces still go.
      {"foo \nbar", 0, "[p:foo\nbar]"},
      {"foo\nbar", 0, "[p:foo\nbar]"},
      // Only the spaces at the very end go.
      {"a  b \nc", 0, "[p:a  b\nc]"},
  });
}

TEST(InlineText, TrailingSpacesGoEvenWhenNoBreakFollows) {
  markdown_test::TraceRenderer r;
  markdown::parser p(&r, 0);
  markdown::Buffer out = "kept   ";
  EXPECT_EQ(markdown::lineBreak(p, out, "x\ny", 1), 0u);
  EXPECT_EQ(out, "kept");
  out = "   ";
  EXPECT_EQ(markdown::lineBreak(p, out, "  \n", 2), 1u);
  EXPECT_EQ(out, "[br]");
}

TEST(InlineText, BackslashEscapes) {
  expectTraces({
      {"\\*a*", kDriver, "[p:*a*]"},
      {"\\_\\`\\[\\]\\<\\&\\~\\\\", kDriver, "[p:_`[]<&~\\]"},
      {"\\{\\}\\(\\)\\#\\+\\-\\.\\!\\:\\|\\>", kDriver, "[p:{}()#+-.!:|>]"},
      // Other bytes keep their backslash.
      {"\\a \\\"", kDriver, "[p:\\a \\\"]"},
      // A backslash that ends the text disappears.
      {"a\\", kDriver, "[p:a]"},
      {"a\\\nb", kDriver, "[p:a\\[br]b]"},
  });
}

TEST(InlineText, Entities) {
  expectTraces({
      {"&copy;", kDriver, "[p:[entity:&copy;]]"},
      {"&#169;", kDriver, "[p:[entity:&#169;]]"},
      {"&#x41;", kDriver, "[p:[entity:&#x41;]]"},
      {"&;", kDriver, "[p:[entity:&;]]"},
      {"&#;", kDriver, "[p:[entity:&#;]]"},
      {"AT&T", kDriver, "[p:AT&T]"},
      {"a & b;", kDriver, "[p:a & b;]"},
      {"&a-b;", kDriver, "[p:&a-b;]"},
      {"&amp", kDriver, "[p:&amp]"},
  });
}

TEST(InlineText, UnescapeText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\\(b\\)", "a(b)"}, {"a\\\\b", "a\\b"}, {"x\\", "x"},
      {"\\q\\", "q"},       {"", ""},           {"plain", "plain"},
  };
  for (const auto& [src, expected] : cases) {
    markdown::Buffer ob = "<";
    markdown::unescapeText(ob, src);
    EXPECT_EQ(ob, "<" + expected) << src;
  }
}

TEST(InlineText, LongRunsWithoutClosers) {
  // A long backtick run with nothing after it is peeled to the end.
  std::string ticks(3000, '`');
  EXPECT_EQ(trace(ticks + "a", kDriver), "[p:" + ticks + "a]");
  // Each run closes only on a later run at least as long.
  EXPECT_EQ(trace("````a```b``c`", kDriver),
            "[p:`[codespan:a]b`[codespan:c]]");
}

}  // namespace
