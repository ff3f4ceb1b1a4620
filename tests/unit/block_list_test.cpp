/*
 * Checks how list lines are grouped into items, when an item holds blocks instead of plain text,
 * and what ends a list. In the traces the number after "li" is a sum: 1 for an ordered list, 2 for
 * block contents, 4 for the first item and 8 for an item whose list was ended by a blank line. So
 * li13 is the first item of an ordered list that a blank line ended.
 */
#include <string>
#include <vector>

#include "tests/unit/trace_case.h"

namespace {

using markdown_test::expectTraces;
using markdown_test::trace;
using namespace markdown;

// The first marker settles the kind of the list, and later markers of another kind just continue
// it. Four leading spaces make code instead.
TEST(BlockList, MarkersAndKinds) {
  expectTraces({
      {"* a\n* b\n", 0, "[list4:[li4:a][li0:b]]"},
      {"1. a\n2. b\n", 0, "[list5:[li5:a][li1:b]]"},
      {"* a\n1. b\n", 0, "[list4:[li4:a][li0:b]]"},
      {"1. a\n- b\n", 0, "[list5:[li5:a][li1:b]]"},
      {"+ a\n- b\n", 0, "[list4:[li4:a][li0:b]]"},
      {"3. a\n", 0, "[list5:[li5:a]]"},
      {"123456. a\n", 0, "[list5:[li5:a]]"},
      {"1.a\n", 0, "[p:1.a]"},
      {"*a\n", 0, "[p:*a]"},
      {"-\n", 0, "[p:-]"},
      {"*    a\n", 0, "[list4:[li4:a]]"},
      {"   * a\n", 0, "[list4:[li4:a]]"},
      {"    * a\n", 0, "[code::* a\n]"},
      {"* * *\n", 0, "[hr]"},
  });
}

// Block contents carry forward but not back: in the second case the blank line after b changes b
// and c, while a stays plain.
TEST(BlockList, LooseItemsContainBlocks) {
  expectTraces({
      {"* a\n\n* b\n", 0, "[list4:[li6:[p:a]][li2:[p:b]]]"},
      {"* a\n* b\n\n* c\n", 0, "[list4:[li4:a][li2:[p:b]][li2:[p:c]]]"},
      {"* a\n\n    b\n", 0, "[list4:[li6:[p:a][p:b]]]"},
      {"* a\n\n    b\n* c\n", 0, "[list4:[li6:[p:a][p:b]][li2:[p:c]]]"},
      {"* a\n# h\n", ExtSpaceHeaders, "[list4:[li6:[p:a][h1:h]]]"},
  });
}

// Up to four leading spaces are removed from a continuation line, so seven leave three. After a
// blank line, less than four ends the list.
TEST(BlockList, LazyLinesAndTheEndOfAList) {
  expectTraces({
      {"* a\nb\n", 0, "[list4:[li4:a\nb]]"},
      {"* a\n       b\n", 0, "[list4:[li4:a\n   b]]"},
      {"* a\n\n  b\n", 0, "[list4:[li12:a]][p:b]"},
      {"* a\n\n\n  b\n", 0, "[list4:[li12:a]][p:b]"},
      {"* a\n\n# h\n", ExtSpaceHeaders, "[list4:[li12:a]][h1:h]"},
      {"* a\n* * *\n", 0, "[list4:[li4:a\n* * *]]"},
      {"* a\n\n* * *\n", 0, "[list4:[li12:a]][hr]"},
      {"1. a\n\nb\n", 0, "[list5:[li13:a]][p:b]"},
  });
}

// Indentation is compared with the first item's: one space more nests, one less gives a sibling.
TEST(BlockList, NestedLists) {
  expectTraces({
      {"* a\n * b\n", 0, "[list4:[li4:a\n[list4:[li4:b]]]]"},
      {"  * a\n * b\n", 0, "[list4:[li4:a][li0:b]]"},
      {"* a\n  * b\n  * c\n* d\n", 0,
       "[list4:[li4:a\n[list4:[li4:b][li0:c]]][li0:d]]"},
      {"1. a\n    1. b\n\n    c\n", 0,
       "[list5:[li7:[p:a][list5:[li13:b]][p:c]]]"},
      {"* a\n\n  * b\n", 0, "[list4:[li6:[p:a][list4:[li4:b]]]]"},
  });
}

TEST(BlockList, NestingBudgetDropsTheInnermostContents) {
  std::string input;
  for (int k = 0; k < 18; ++k) {
    input += std::string(static_cast<size_t>(4 * k), ' ') + "* l" +
             std::to_string(k) + "\n";
  }
  // Each level is one `block` call deeper: the item text at the depth limit
  // is dropped, and deeper lists vanish.
  std::string expected;
  for (int k = 0; k < 15; ++k) {
    expected += "[list4:[li4:l" + std::to_string(k) + "\n";
  }
  // Fifteen levels leave a list and an item open each, and the sixteenth leaves its list open: 2 *
  // 15 + 1 = 31 brackets.
  expected += "[list4:[li4:]" + std::string(31, ']');
  EXPECT_EQ(trace(input, 0), expected);
}

// A renderer that writes lists without running their content callback.
class SkippingListRenderer : public markdown_test::TraceRenderer {
 public:
  // Running the callback is what measures the items, so the list written here counts as zero bytes
  // long.
  void List(Buffer& out, ContentCallback, int) override { out += "[list]"; }
};

TEST(BlockList, ConsumesWhatTheContentCallbackMeasured) {
  SkippingListRenderer skipping;
  // Nothing measured, nothing consumed: the text falls to the paragraph rule.
  EXPECT_EQ(Markdown("* a\n* b\n", &skipping, 0), "[list][p:* a\n* b]");
  // Measured: the list takes its lines and the blank line that ends it.
  EXPECT_EQ(trace("* a\n* b\n\nafter\n", 0), "[list4:[li4:a][li8:b]][p:after]");
}

}  // namespace
