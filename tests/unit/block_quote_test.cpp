#include <string>
#include <vector>

#include "tests/unit/trace_case.h"

namespace {

using markdown_test::expectTraces;
using markdown_test::trace;
using namespace markdown;

TEST(BlockQuote, MarkersAndLazyLines) {
  expectTraces({
      {"> a\nb\n", 0, "[quote:[p:a\nb]]"},
      {">a\n", 0, "[quote:[p:a]]"},
      {"> a\n", 0, "[quote:[p:a]]"},
      {">  a\n", 0, "[quote:[p:a]]"},
      {"   > a\n", 0, "[quote:[p:a]]"},
      {"    > a\n", 0, "[code::> a\n]"},
      {">> a\n", 0, "[quote:[quote:[p:a]]]"},
      {">\n", 0, "[quote:]"},
      {"> # h\n> * i\n", 0, "[quote:[h1:h][list4:[li4:i]]]"},
  });
}

TEST(BlockQuote, BlankLines) {
  expectTraces({
      {"> a\n\nb\n", 0, "[quote:[p:a]][p:b]"},
      {"> a\n\n> b\n", 0, "[quote:[p:a][p:b]]"},
      {"> a\n\n\nb\n", 0, "[quote:[p:a]][p:b]"},
      {"> a\n\n", 0, "[quote:[p:a]]"},
      {"> a\n  \n\n> b\n", 0, "[quote:[p:a][p:b]]"},
  });
}

TEST(BlockQuote, EachQuoteIsSearchedOnItsOwn) {
  // Quotes of the same size may reuse the same working storage; a closing
  // line found in one must not close a fence in the next.
  expectTraces({
      {"> ```\n> x\n> ```\n\n-\n\n> ```\n> x\n> yyy\n", ExtFencedCode,
       "[quote:[code::x\n]][p:-][quote:[p:```\nx\nyyy]]"},
      {"> <p>\n> </p>\n\n-\n\n> <p>\n> <p/>\n", 0,
       "[quote:[html:<p>\n</p>]][p:-][quote:[p:[tag:<p>]\n[tag:<p/>]]]"},
      {"* <p>\n  </p>\n\n* <p>\n  <p/>\n", 0,
       "[list4:[li6:[html:<p>\n</p>]][li2:[p:[tag:<p>]\n[tag:<p/>]]]]"},
  });
}

std::string nestedQuote(int depth, const std::string& text) {
  return std::string(static_cast<size_t>(depth), '>') + " " + text + "\n";
}

std::string quoteTrace(int depth, const std::string& inner) {
  std::string s;
  for (int k = 0; k < depth; ++k) s += "[quote:";
  s += inner;
  return s + std::string(static_cast<size_t>(depth), ']');
}

TEST(BlockQuote, NestingBudget) {
  // The top-level block runs at depth 1, a quote's contents one deeper; an
  // inline call at depth 16 or a block call beyond it renders nothing.
  EXPECT_EQ(trace(nestedQuote(14, "a"), 0), quoteTrace(14, "[p:a]"));
  EXPECT_EQ(trace(nestedQuote(15, "a"), 0), quoteTrace(15, "[p:]"));
  EXPECT_EQ(trace(nestedQuote(16, "a"), 0), quoteTrace(16, ""));
  EXPECT_EQ(trace(nestedQuote(100, "a"), 0), quoteTrace(16, ""));
  // Deep nesting spread over lines, each line one level deeper and ending
  // the paragraph above it.
  std::string lines;
  for (int k = 1; k <= 20; ++k) lines += nestedQuote(k, "x");
  std::string expected;
  for (int k = 1; k <= 14; ++k) expected += "[quote:[p:x]";
  expected += "[quote:[p:][quote:" + std::string(16, ']');
  EXPECT_EQ(trace(lines, ExtNoEmptyLineBeforeBlock), expected);
}

}  // namespace
