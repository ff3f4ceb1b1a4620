#include <vector>

#include "tests/unit/trace_case.h"

namespace {

using markdown_test::expectTraces;
using namespace markdown;

constexpr int NoEmpty = ExtNoEmptyLineBeforeBlock;

TEST(BlockDispatch, BlocksThatEndAParagraphOnlyWithNoEmptyLineBeforeBlock) {
  expectTraces({
      {"text\n> quote\n", NoEmpty, "[p:text][quote:[p:quote]]"},
      {"text\n    more\n", NoEmpty, "[p:text][code::more\n]"},
      {"text\n1. one\n", NoEmpty, "[p:text][list5:[li5:one]]"},
      {"text\n* one\n", NoEmpty, "[p:text][list4:[li4:one]]"},
      {"text\n> quote\n", 0, "[p:text\n> quote]"},
      {"text\n    more\n", 0, "[p:text\n    more]"},
      {"text\n1. one\n", 0, "[p:text\n1. one]"},
      {"text\n* one\n", 0, "[p:text\n* one]"},
  });
}

TEST(BlockDispatch, WhatNeverEndsAParagraph) {
  const int all = 0x4df | ExtTitleblock;
  expectTraces({
      {"text\n| a | b |\n|---|---|\n", all, "[p:text[br]| a | b |[br]|---|---|]"},
      {"text\n```\nunclosed\n", all, "[p:text[br]```[br]unclosed]"},
      {"text\n<div>\nx\n</div>\n", all,
       "[p:text[br][tag:<div>][br]x[br][tag:</div>]]"},
      {"text\n%x\n", all, "[p:text[br]%x]"},
  });
}

TEST(BlockDispatch, RuleOrder) {
  const int all = 0x4df | ExtTitleblock;
  expectTraces({
      // A header before anything else, even HTML-looking text.
      {"# <div>\n", all, "[h1:[tag:<div>]]"},
      // Four spaces make code whatever follows them.
      {"    ```\n    x\n    ```\n", all, "[code::```\nx\n```\n]"},
      {"    > q\n", all, "[code::> q\n]"},
      // Rules before lists, quotes before tables, tables before lists.
      {"- - -\n", all, "[hr]"},
      {"> a | b\n", all, "[quote:[p:a | b]]"},
      {"- a | b\n--- | ---\n", all, "[table00:[tr:[th0:- a][th0:b]]:]"},
      {"a | b\n--- | ---\n- x | y\n", all,
       "[table00:[tr:[th0:a][th0:b]]:[tr:[td0:- x][td0:y]]]"},
      // An HTML block comes before a title block and blank lines.
      {"<hr>\n% t\n", all, "[html:<hr>][title:% t]"},
  });
}

}  // namespace
