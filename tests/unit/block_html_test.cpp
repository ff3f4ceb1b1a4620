/*
 * Checks when markup at the start of a line becomes a raw HTML block and when it stays inline in a
 * paragraph. Each case gives the input, the extension bits and the expected trace, where
 * [html:...] holds a block's source, [p:...] a paragraph and [tag:...] an inline tag. Many cases
 * are near misses, since a rejected opener must fall through to the paragraph rule with its text
 * intact.
 */
#include <string>
#include <vector>

#include "tests/unit/trace_case.h"

namespace {

using markdown_test::expectTraces;
using namespace markdown;

constexpr int Lax = ExtLaxHtmlBlocks;

// The block runs to the end of the closing line, so trailing spaces stay in the trace while the
// newline and blank lines after it do not. For "<div-x>" the closing tag that counts is "</div>".
TEST(BlockHtml, BlockTagUpToItsClosingTag) {
  expectTraces({
      {"<div>\nsome *text*\n</div>\n\nafter\n", 0,
       "[html:<div>\nsome *text*\n</div>][p:after]"},
      {"<div>\ntext\n</div>\n", 0, "[html:<div>\ntext\n</div>]"},
      {"<div>a</div>\n\n", 0, "[html:<div>a</div>]"},
      {"<div class=x>\n</div>  \n\n\nb\n", 0, "[html:<div class=x>\n</div>  ][p:b]"},
      {"<div-x>\n</div>\n", 0, "[html:<div-x>\n</div>]"},
      {"<figcaption>\n</figcaption>\n", 0, "[html:<figcaption>\n</figcaption>]"},
      // Same-name nesting is not tracked: the first qualifying close wins.
      {"<div>\n<div>\ninner\n</div>\n\nstill\n</div>\n\n", 0,
       "[html:<div>\n<div>\ninner\n</div>][p:still\n[tag:</div>]]"},
      // A closing tag with text after it on its line does not qualify.
      {"<div>\n</div>x\n</div>\n\n", 0, "[html:<div>\n</div>x\n</div>]"},
      {"<p>\n</p >\n\n", 0, "[p:[tag:<p>]\n[tag:</p >]]"},
  });
}

TEST(BlockHtml, WhatIsNoHtmlBlock) {
  expectTraces({
      {"<DIV>\nx\n</DIV>\n\n", 0, "[p:[tag:<DIV>]\nx\n[tag:</DIV>]]"},
      {"<ins>x</ins>\n\n", 0, "[p:[tag:<ins>]x[tag:</ins>]]"},
      {"<del>\nx\n</del>\n\n", 0, "[p:[tag:<del>]\nx\n[tag:</del>]]"},
      {" <div>\nx\n</div>\n\n", 0, "[p:[tag:<div>]\nx\n[tag:</div>]]"},
      {"<divx>\n</divx>\n\n", 0, "[p:[tag:<divx>]\n[tag:</divx>]]"},
      {"<span>\n</span>\n\n", 0, "[p:[tag:<span>]\n[tag:</span>]]"},
      {"<div>\nnever closed\n", 0, "[p:[tag:<div>]\nnever closed]"},
      {"<div></div>x\n", 0, "[p:[tag:<div>][tag:</div>]x]"},
  });
}

// End of input serves as the blank line. Lax drops that need and lets a block interrupt a
// paragraph, but not when its closing tag is missing.
TEST(BlockHtml, BlankLineAfterTheClosingTagUnlessLax) {
  expectTraces({
      {"<div>\ntext\n</div>\nafter\n", 0,
       "[p:[tag:<div>]\ntext\n[tag:</div>]\nafter]"},
      {"<div>\ntext\n</div>\nafter\n", Lax, "[html:<div>\ntext\n</div>][p:after]"},
      {"text\n<div>\nx\n</div>\n", 0,
       "[p:text\n[tag:<div>]\nx\n[tag:</div>]]"},
      {"text\n<div>\nx\n</div>\n", Lax, "[p:text][html:<div>\nx\n</div>]"},
      {"text\n<!-- c -->\nmore\n", Lax, "[p:text][html:<!-- c -->][p:more]"},
      {"text\n<hr>\nmore\n", Lax, "[p:text][html:<hr>][p:more]"},
      {"text\n<div>\nunclosed\n", Lax, "[p:text\n[tag:<div>]\nunclosed]"},
  });
}

// The closer may share one dash with the opener but not both: "<!--->" is complete, whereas
// "<!-->" needs a later "-->".
TEST(BlockHtml, CommentBlocks) {
  expectTraces({
      {"<!-- note -->\n", 0, "[html:<!-- note -->]"},
      {"<!-- a\nb -->  \nnext\n", 0, "[html:<!-- a\nb -->  ][p:next]"},
      {"<!-- a --> b\n", 0, "[p:<!-- a --> b]"},
      {"<!--->\n", 0, "[html:<!--->]"},
      {"<!-->\n", 0, "[p:<!-->]"},
      {"<!-->\nx -->\n", 0, "[html:<!-->\nx -->]"},
      // Only the first "-->" counts.
      {"<!-- a --> b -->\n", 0, "[p:<!-- a --> b -->]"},
      {"<!-- open\n\nstill open\n", 0, "[p:<!-- open][p:still open]"},
  });
}

// Unlike div, hr needs no closing tag and matches in either case, but its ">" must be on the same
// line.
TEST(BlockHtml, RuleTags) {
  expectTraces({
      {"<hr>\n", 0, "[html:<hr>]"},
      {"<hr/>\n", 0, "[html:<hr/>]"},
      {"<HR class=x>  \nnext\n", 0, "[html:<HR class=x>  ][p:next]"},
      {"<hR />\n", 0, "[html:<hR />]"},
      {"<hr>text\n", 0, "[p:[tag:<hr>]text]"},
      {"<hra>\n", 0, "[p:[tag:<hra>]]"},
      {"<hr\n>\n", 0, "[p:[tag:<hr\n>]]"},
  });
}

TEST(BlockHtml, ManyUnclosedOpenersKeepTheirOutput) {
  // Every opener looks for its own closing tag after it; the answers must
  // not depend on what earlier searches in the same document found.
  std::string input;
  std::string expected;
  for (const char* text : {"x", "y"}) {
    for (int k = 0; k < 50; ++k) {
      input += "<div>\n\n<!-- open\n\n";
      expected += "[p:[tag:<div>]][p:<!-- open]";
    }
    // These are the only closing tags, so the second must still be found after 50 more rounds of
    // failed searches.
    input += std::string("<p>\n") + text + "\n</p>\n\n";
    expected += std::string("[html:<p>\n") + text + "\n</p>]";
  }
  expectTraces({{input, 0, expected}, {input, Lax, expected}});
}

}  // namespace
