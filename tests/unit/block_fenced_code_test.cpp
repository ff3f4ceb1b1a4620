/*
 * Pins down when a pair of fence lines makes a code block, by comparing the trace of each small
 * document with an expected string. A trace such as [code:lisp:x] holds the language, then the
 * code; the language is empty when the opener names none. Text that fails as a fence goes on to
 * paragraph and inline parsing, which is why backticks often turn up as a code span in the
 * expected strings.
 */
#include <string>
#include <vector>

#include "tests/unit/trace_case.h"

namespace {

using markdown_test::expectTraces;
using markdown_test::trace;
using namespace markdown;

constexpr int Fenced = ExtFencedCode;

TEST(BlockFencedCode, FencesAndLanguage) {
  expectTraces({
      {"```\nx\n```\n", Fenced, "[code::x\n]"},
      {"```lisp\nx\n```\n", Fenced, "[code:lisp:x\n]"},
      {"```  lisp  \nx\n```\n", Fenced, "[code:lisp:x\n]"},
      {"``` { lisp }\nx\n```\n", Fenced, "[code:lisp:x\n]"},
      {"```{a b}\nx\n```\n", Fenced, "[code:a b:x\n]"},
      {"~~~\nx\n~~~\n", Fenced, "[code::x\n]"},
      {"```\n```\n", Fenced, "[code::]"},
      {"```\n\n\n```\n", Fenced, "[code::\n\n]"},
      {"```\nx\n```\n", 0, "[p:[codespan:\nx\n]]"},
  });
}

TEST(BlockFencedCode, WhatIsNoFence) {
  expectTraces({
      {"```lisp extra\nx\n```\n", Fenced, "[p:[codespan:lisp extra\nx\n]]"},
      {"```{lisp\nx\n```\n", Fenced, "[p:[codespan:{lisp\nx\n]]"},
      {"``\nx\n``\n", Fenced, "[p:[codespan:\nx\n]]"},
      {"```\n", Fenced, "[p:```]"},
      {"```\nnever closed\n", Fenced, "[p:```\nnever closed]"},
      {"    ```\nx\n    ```\n", Fenced, "[code::```\n][p:x\n    ```]"},
  });
}

// The closing run must match the opener in character and in length: four backticks are closed
// neither by three or five backticks nor by four tildes.
TEST(BlockFencedCode, OnlyTheSameMarkerCloses) {
  expectTraces({
      {"````\na\n```\n`````\n~~~~\n````\n", Fenced,
       "[code::a\n```\n`````\n~~~~\n]"},
      {"````\nx\n   ````  \n", Fenced, "[code::x\n]"},
      {"~~~\nx\n```\n~~~\n", Fenced, "[code::x\n```\n]"},
      // A closing line holds nothing but its marker.
      {"```\nx\n``` y\n```\n", Fenced, "[code::x\n``` y\n]"},
  });
}

// The fence's own indent is not taken off the lines inside.
TEST(BlockFencedCode, CodeKeepsItsOwnIndentation) {
  expectTraces({
      {"  ```\n  x\n  ```\n", Fenced, "[code::  x\n]"},
      {"  ```\nx\n  ```\n", Fenced, "[code::x\n]"},
  });
}

// Without a closing line the text stays in one paragraph and its tabs are expanded as well: the
// tab after b becomes three spaces, up to column four.
TEST(BlockFencedCode, FirstPassSeparatesACompleteBlockFromTheLineAbove) {
  expectTraces({
      {"text\n```\nx\n```\n", Fenced, "[p:text][code::x\n]"},
      {"text\n```\nx\n", Fenced, "[p:text\n```\nx]"},
      // Tabs inside a complete block are kept, outside expanded.
      {"a\tb\n```\nb\tc\n```\n", Fenced, "[p:a   b][code::b\tc\n]"},
      {"```\nb\tc\n", Fenced, "[p:```\nb   c]"},
  });
}

TEST(BlockFencedCode, LineBreaksOfTheRawInputDoNotMatter) {
  // The first pass measures blocks on the raw input: a carriage return ends
  // a line there as well, and so does the end of the input.
  const std::string expected = "[p:text][code:c:x\ty\n\n]";
  // In the last input the line feed and the carriage return after y are two line ends, so they
  // give the same empty line as two line feeds.
  for (const char* input : {
           "text\n```c\nx\ty\n\n```\n",
           "text\r\n```c\r\nx\ty\r\n\r\n```\r\n",
           "text\r```c\rx\ty\r\r```\r",
           "text\n```c\nx\ty\n\n```",
           "text\n```c\nx\ty\n\r```",
       }) {
    SCOPED_TRACE(input);
    EXPECT_EQ(trace(input, Fenced), expected);
  }
  EXPECT_EQ(trace("text\n```", Fenced), "[p:text\n```]");
  EXPECT_EQ(trace("```\r\n", Fenced), "[p:```]");
}

// No opener here can close an earlier one, because each carries a language and a closing line
// holds only its marker. The tilde block at the end must still be found after 80 failed searches.
TEST(BlockFencedCode, ManyUnclosedOpenersKeepTheirOutput) {
  std::string input;
  std::string expected;
  for (int k = 0; k < 40; ++k) {
    input += "```a\n\n````b\n\n";
    expected += "[p:```a][p:````b]";
  }
  input += "x\n~~~\ncode\n~~~\n";
  expected += "[p:x][code::code\n]";
  expectTraces({{input, Fenced, expected}});
}

}  // namespace
