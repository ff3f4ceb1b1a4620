// Tags and links in angle brackets, bare URLs, and isSafeLink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/inline_scan.h"
#include "markdown/links.h"
#include "markdown/markdown.h"
#include "markdown/parser.h"
#include "tests/unit/trace_case.h"
#include "tests/unit/trace_renderer.h"

namespace {

using markdown_test::trace;

// Extension flags shared by nearly all cases here. Bare URLs depend on the ExtAutolink bit being
// among them: the last BareUrlSchemes case clears it and the URL stays text.
constexpr int kDriver = 0x4df;

using markdown_test::expectTraces;

// The digit in the trace is the link kind: 2 for a plain mail address, 1 for everything else
// linked here, including one that spells out mailto:. A backslash before '>' keeps it inside the
// link and is itself dropped, so `a\>b` gives `a>b`.
TEST(InlineAutolink, AngleBrackets) {
  expectTraces({
      {"<http://h/p>", kDriver, "[p:[autolink1:http://h/p]]"},
      {"<u@h>", kDriver, "[p:[autolink2:u@h]]"},
      {"<mailto:u@h>", kDriver, "[p:[autolink1:mailto:u@h]]"},
      {"<http://a\\>b>", kDriver, "[p:[autolink1:http://a>b]]"},
      // No safety test inside angle brackets, and no extension needed.
      {"<http://>", kDriver, "[p:[autolink1:http://]]"},
      {"<http://h/p>", 0, "[p:[autolink1:http://h/p]]"},
      {"</x:y>", kDriver, "[p:[autolink1:/x:y]]"},
      // Everything else up to the next '>' is a tag.
      {"<u_v@h>", kDriver, "[p:[tag:<u_v@h>]]"},
      {"<a@b@c>", kDriver, "[p:[tag:<a@b@c>]]"},
      {"<http://a b>", kDriver, "[p:[tag:<http://a b>]]"},
      {"<http:>", kDriver, "[p:[tag:<http:>]]"},
      {"<b>x</b>", kDriver, "[p:[tag:<b>]x[tag:</b>]]"},
      {"<span class=\"x\">", kDriver, "[p:[tag:<span class=\"x\">]]"},
      {"<3 and >", kDriver, "[p:[tag:<3 and >]]"},
      {"<a\nb>", kDriver, "[p:[tag:<a\nb>]]"},
      // Not a tag at all.
      {"<3", kDriver, "[p:<3]"},
      {"< b>", kDriver, "[p:< b>]"},
      {"x <!-- c -->", kDriver, "[p:x <!-- c -->]"},
      {"<ab:cd", kDriver, "[p:<ab:cd]"},
      {"a <", kDriver, "[p:a <]"},
  });
}

// At most one trailing punctuation mark is left out of the link, so `a.,` loses the comma and
// keeps the period. An escaped mark stays in. A ';' stays only when it finishes an entity: `&amp;`
// does, `&b.c;` does not.
TEST(InlineAutolink, BareUrlEnds) {
  expectTraces({
      {"see http://h/a.", kDriver, "[p:see [autolink1:http://h/a].]"},
      {"http://h/a.,", kDriver, "[p:[autolink1:http://h/a.],]"},
      {"http://h/a\\.", kDriver, "[p:[autolink1:http://h/a.]]"},
      {"http://h/a;", kDriver, "[p:[autolink1:http://h/a];]"},
      {"http://h/?a=1&amp;", kDriver, "[p:[autolink1:http://h/?a=1&amp;]]"},
      {"http://h/a&b.c;", kDriver, "[p:[autolink1:http://h/a&b.c];]"},
      {"http://h/a b", kDriver, "[p:[autolink1:http://h/a] b]"},
      {"http://h/a<b>", kDriver, "[p:[autolink1:http://h/a][tag:<b>]]"},
      {"http://h/a\nb", kDriver, "[p:[autolink1:http://h/a][br]b]"},
  });
}

TEST(InlineAutolink, BareUrlClosingPunctuation) {
  expectTraces({
      {"(see http://h/a)", kDriver, "[p:(see [autolink1:http://h/a])]"},
      {"http://h/a_(b)", kDriver, "[p:[autolink1:http://h/a_(b])]"},
      {"http://h/a))", kDriver, "[p:[autolink1:http://h/a))]]"},
      {"((http://h/a))", kDriver, "[p:(([autolink1:http://h/a)])]"},
      {"[http://h/a]", kDriver, "[p:[[autolink1:http://h/a]]]"},
      {"{http://h/a}", kDriver, "[p:{[autolink1:http://h/a]}]"},
      {"\"http://h/a\"", kDriver, "[p:\"[autolink1:http://h/a]\"]"},
      {"http://h/it's'", kDriver, "[p:[autolink1:http://h/it's]']"},
      // The opener must stand on the same line.
      {"(a\nhttp://h/a)", kDriver, "[p:(a[br][autolink1:http://h/a)]]"},
  });
}

// A letter directly before the scheme spoils it, while a digit does not. The scheme needs "://"
// with a letter or digit after it, so `mailto:u@h` links only in angle brackets.
TEST(InlineAutolink, BareUrlSchemes) {
  expectTraces({
      {"xhttp://h", kDriver, "[p:xhttp://h]"},
      {"ahttps://h", kDriver, "[p:ahttps://h]"},
      {"1http://h", kDriver, "[p:1[autolink1:http://h]]"},
      {"HTTP://H", kDriver, "[p:[autolink1:HTTP://H]]"},
      {"ftp://h", kDriver, "[p:[autolink1:ftp://h]]"},
      {"mailto://u", kDriver, "[p:[autolink1:mailto://u]]"},
      {"http:/h", kDriver, "[p:http:/h]"},
      {"mailto:u@h", kDriver, "[p:mailto:u@h]"},
      {"http://", kDriver, "[p:http://]"},
      {"http://-x", kDriver, "[p:http://-x]"},
      {"://h", kDriver, "[p:://h]"},
      {"see http://h/a", kDriver & ~markdown::ExtAutolink, "[p:see http://h/a]"},
  });
}

// When the URL directly follows the opening tag, everything through `</a>` is written as plain
// text, hence no tag trace for the closer. Linking resumes after it.
TEST(InlineAutolink, AnchorsWrittenInTheTextAreNotLinkedAgain) {
  expectTraces({
      {"<a href=\"http://h/\">http://h/</a>", kDriver,
       "[p:[tag:<a href=\"http://h/\">]http://h/</a>]"},
      {"x <a href=\"http://h/\" title=\"t\">http://h/</a> http://h/", kDriver,
       "[p:x [tag:<a href=\"http://h/\" title=\"t\">]http://h/</a> "
       "[autolink1:http://h/]]"},
      // Any other shape is linked as usual.
      {"<a href=\"http://h/\">see http://h/</a>", kDriver,
       "[p:[tag:<a href=\"http://h/\">]see [autolink1:http://h/][tag:</a>]]"},
  });
}

// autoLink is called at the ':' (offset 4), when the scheme letters are normally already in the
// output as text. It returns the bytes consumed from there, 4 for `://x`.
TEST(InlineAutolink, SchemeLettersAreCutOnlyWhenTheOutputHoldsThem) {
  markdown_test::TraceRenderer r;
  markdown::parser p(&r, kDriver);
  const std::string data = "http://x";
  markdown::inlineScan scan(data);
  // The call bypasses the inline pass, so the test supplies the scan itself.
  p.scan = &scan;
  // Two bytes cannot hold the four letters of "http", so nothing may be removed.
  markdown::Buffer out = "tp";
  EXPECT_EQ(markdown::autoLink(p, out, data, 4), 4u);
  EXPECT_EQ(out, "tp[autolink1:http://x]");
  // Here the output ends in the whole scheme, so those four bytes go and only '<' remains before
  // the link.
  out = "<http";
  EXPECT_EQ(markdown::autoLink(p, out, data, 4), 4u);
  EXPECT_EQ(out, "<[autolink1:http://x]");
  // The scan is declared after the parser and so destroyed first; clearing the pointer keeps it
  // from dangling.
  p.scan = nullptr;
}

// A letter or digit must follow the prefix, which is matched without regard to case. That admits
// "/x" but refuses "/" and "//x".
TEST(InlineAutolink, IsSafeLink) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"http://x", true},    {"HTTP://X", true},  {"https://x", true},
      {"ftp://9", true},     {"mailto://u", true}, {"/x", true},
      {"http://", false},    {"http:// x", false}, {"http://-x", false},
      {"mailto:u@h", false}, {"/", false},        {"//x", false},
      {"javascript:x", false}, {"", false},
  };
  for (const auto& [link, safe] : cases) {
    EXPECT_EQ(markdown::isSafeLink(link), safe) << link;
  }
}

// Long runs of openers that nothing closes must come back unchanged.
TEST(InlineAutolink, ManyUnclosedAnglesAndUrls) {
  std::string angles, schemes, urls, links;
  for (int i = 0; i < 300; ++i) {
    angles += "<a ";
    schemes += "<ab:";
    // The leading space ends the previous URL, and the number makes a mixed-up link visible.
    urls += " http://h/" + std::to_string(i) + ")";
    links += " [autolink1:http://h/" + std::to_string(i) + ")]";
  }
  // The final "x" keeps the last space from being trimmed at the paragraph's end.
  EXPECT_EQ(trace(angles + "x", kDriver), "[p:" + angles + "x]");
  EXPECT_EQ(trace(schemes, kDriver), "[p:" + schemes + "]");
  // No ')' has an opener anywhere on the line.
  EXPECT_EQ(trace("x" + urls, kDriver), "[p:x" + links + "]");
}

}  // namespace
