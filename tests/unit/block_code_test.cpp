/*
 * Compares traces of small documents to fix which indented lines become code: four columns of
 * indent go, and blank lines survive only between code lines.
 */
#include <vector>

#include "tests/unit/trace_case.h"

namespace {

using markdown_test::expectTraces;
using namespace markdown;

TEST(BlockCode, IndentedLines) {
  expectTraces({
      {"    a\n\n    b\n\n\n", 0, "[code::a\n\nb\n]"},
      {"    a\nb\n", 0, "[code::a\n][p:b]"},
      {"        a\n", 0, "[code::    a\n]"},
      {"    a\n  \n          \n    b\n", 0, "[code::a\n\n\nb\n]"},
      {"    <div>\n", 0, "[code::<div>\n]"},
      {"    # not a header\n", 0, "[code::# not a header\n]"},
      // A line of spaces is blank, never code.
      {"      \nx\n", 0, "[p:x]"},
  });
}

// A leading tab fills four columns, or eight with ExtTabSizeEight, which leaves four spaces in the
// code.
TEST(BlockCode, TabsExpandBeforeTheIndentIsMeasured) {
  expectTraces({
      {"\tx\n", 0, "[code::x\n]"},
      {"\tx\n", ExtTabSizeEight, "[code::    x\n]"},
      {"  \tx\n", 0, "[code::x\n]"},
  });
}

}  // namespace
