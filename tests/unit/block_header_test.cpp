/*
 * Fixes how headers, horizontal rules and title blocks are recognised, by comparing traces under
 * different extension bits. A header appears as its level, an optional id after '#', and its text
 * already parsed for inline markup. Several cases put text before or after the construct, since
 * where a block ends decides what the next one starts with.
 */
#include <vector>

#include "tests/unit/trace_case.h"

namespace {

using markdown_test::TraceCase;
using markdown_test::expectTraces;
using namespace markdown;

constexpr int Space = ExtSpaceHeaders;

// The level stops at six. Without the space rule a seventh '#' becomes text; with it, that '#'
// stands where the space must be, so the line is a paragraph.
TEST(BlockHeader, PrefixHeadersWithAndWithoutTheMandatorySpace) {
  expectTraces({
      {"#hashtag\n", Space, "[p:#hashtag]"},
      {"# x\n", Space, "[h1:x]"},
      {"###### x\n", Space, "[h6:x]"},
      {"####### x\n", Space, "[p:####### x]"},
      {"#\n", Space, "[p:#]"},
      {"#hashtag\n", 0, "[h1:hashtag]"},
      {"#######x\n", 0, "[h6:#x]"},
      {"##   spaced   \n", 0, "[h2:spaced]"},
  });
}

// A closing run needs no space before it, so "C#" loses its '#'. A header left without text
// consumes its line and writes nothing.
TEST(BlockHeader, ClosingHashesAndEmptyHeaders) {
  expectTraces({
      {"## Title ##\n", Space, "[h2:Title]"},
      // The '#' run is cut before the spaces, so one behind spaces stays.
      {"# Title #  \n", Space, "[h1:Title #]"},
      {"# C#\n", Space, "[h1:C]"},
      // Nothing is rendered, and no paragraph appears either.
      {"#  \n", 0, ""},
      {"### ###\n", Space, ""},
      {"###\n", 0, ""},
      {"a\n\n###\n\nb\n", 0, "[p:a][p:b]"},
  });
}

// An explicit id wins over an automatic one, and an empty {#} falls back to the automatic id if
// that bit is set. Without ExtHeaderIds the braces are ordinary text and so feed the automatic id:
// title-my-id.
TEST(BlockHeader, ExplicitAndAutomaticIds) {
  const int ids = Space | ExtHeaderIds;
  const int autoIds = Space | ExtAutoHeaderIds;
  expectTraces({
      {"# Title {#my-id}\n", ids, "[h1#my-id:Title]"},
      {"# Title {#my-id}\n", Space, "[h1:Title {#my-id}]"},
      {"# Title {#my-id}\n", autoIds, "[h1#title-my-id:Title {#my-id}]"},
      {"# Title {#}\n", ids | autoIds, "[h1#title:Title]"},
      {"# Title {#}\n", ids, "[h1:Title]"},
      {"# Title {#a\n", ids, "[h1:Title {#a]"},
      // What follows the brace is the start of the next block.
      {"# Title {#top} more\n", ids, "[h1#top:Title][p:more]"},
      {"# A {#a}# B {#b}\n", ids, "[h1#a:A][h1#b:B]"},
      {"# Title  {#x} ##\n", ids, "[h1#x:Title][p:##]"},
      // An id found even where the text is empty makes no header.
      {"# {#x}\n", ids, ""},
      {"## Hello, *World*!\n", autoIds, "[h2#hello-world:Hello, [em:World]!]"},
      {"Tea & Biscuits\n===\n", autoIds, "[h1#tea-biscuits:Tea & Biscuits]"},
      {"Tea & Biscuits\n===\n", ids, "[h1:Tea & Biscuits]"},
  });
}

// One '=' or '-' is enough, but it must start the line and only spaces may follow the run. Only
// the line directly above becomes the header; earlier lines stay a paragraph.
TEST(BlockHeader, UnderlinedHeaders) {
  expectTraces({
      {"Text\n=\n", 0, "[h1:Text]"},
      {"Text\n-  \n", 0, "[h2:Text]"},
      {"  Text  \n====\n", 0, "[h1:Text]"},
      {"Text\n ===\n", 0, "[p:Text\n ===]"},
      {"Text\n=== x\n", 0, "[p:Text\n=== x]"},
      {"one\ntwo\n---\n", 0, "[p:one][h2:two]"},
      {"one\ntwo\n---\nthree\n", 0, "[p:one][h2:two][p:three]"},
      // On a block's first line a dash line is a rule.
      {"---\n", 0, "[hr]"},
      {"a\n- - -\n", 0, "[p:a][hr]"},
  });
}

// A rule takes at least three of one marker, spaces between them allowed, and nothing else on the
// line; an indent of four makes it code first.
TEST(BlockHeader, HorizontalRules) {
  expectTraces({
      {"- - -\n", 0, "[hr]"},
      {"***\n", 0, "[hr]"},
      {"___\n", 0, "[hr]"},
      {"_ _ _ _\n", 0, "[hr]"},
      {"   * * *\n", 0, "[hr]"},
      {"    ***\n", 0, "[code::***\n]"},
      {"*** x\n", 0, "[p:*** x]"},
      {"*-*\n", 0, "[p:[em:-]]"},
      {"--\n", 0, "[p:--]"},
      {"***\n***\n", 0, "[hr][hr]"},
  });
}

TEST(BlockHeader, HeadersAndRulesEndParagraphsWhateverTheBits) {
  for (int bits : {0, Space, 0x4df}) {
    expectTraces({
        {"text\n# head\n", bits, "[p:text][h1:head]"},
        {"text\n***\n", bits, "[p:text][hr]"},
    });
  }
  // A title line does not end a paragraph even with its bit set; it needs the blank line used in
  // the TitleBlock test.
  expectTraces({{"a\n%b\n", ExtTitleblock, "[p:a\n%b]"}});
}

// Consecutive lines starting with '%' form one block that keeps its markers and ends at the first
// other line.
TEST(BlockHeader, TitleBlock) {
  expectTraces({
      {"% Title\n%Author\ntext\n", ExtTitleblock, "[title:% Title\n%Author][p:text]"},
      {"para\n\n% t\n", ExtTitleblock, "[p:para][title:% t]"},
      {"% t\n", 0, "[p:% t]"},
      {"%a\n%b", ExtTitleblock, "[title:%a\n%b]"},
      {"%\n", ExtTitleblock, "[title:%]"},
  });
}

}  // namespace
