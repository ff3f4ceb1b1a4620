// The sanitizer's balancing stage: the output is well nested as a browser
// builds its tree, whatever the input leaves open, closes twice or closes
// implicitly.
#include "sanitizer/balance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sanitizer/policies.h"
#include "sanitizer/policy.h"
#include "tests/unit/count_of.h"
#include "tests/unit/sanitize_case.h"

namespace {

using sanitizer::Policy;
using sanitizer::UGCPolicy;

using sanitizer_test::Case;
using sanitizer_test::expectSanitized;
using test_text::count;

TEST(Balance, WhatIsLeftOpenIsClosedInnermostFirst) {
  expectSanitized(UGCPolicy(), {
      {"<b>x", "<b>x</b>"},
      {"<a href=\"https://e.example/\">x",
       "<a href=\"https://e.example/\" rel=\"nofollow\">x</a>"},
      {"<div><ul><li><b><i>x", "<div><ul><li><b><i>x</i></b></li></ul></div>"},
      {"<table><tr><td>x", "<table><tr><td>x</td></tr></table>"},
      {"<blockquote><p>x", "<blockquote><p>x</p></blockquote>"},
      {"<pre><code>x", "<pre><code>x</code></pre>"},
  });
}

TEST(Balance, EndTagsThatCloseNothingAreDropped) {
  expectSanitized(UGCPolicy(), {
      {"x</div>y", "xy"},
      {"hello</p></div>", "hello"},
      {"x</li></ul></ol></dd></dl></h2></blockquote></pre>y", "xy"},
      {"x</td></th></tr></tbody></thead></tfoot></table></caption>y", "xy"},
      {"x</a></b></i></em></strong></code></span></sub>y", "xy"},
      {"<p>x</p></p>y", "<p>x</p>y"},
      // Outside a table, table end tags stay inside its cells' content.
      {"<div><table><tr><td>x</div>y</td></tr></table></div>",
       "<div><table><tr><td>xy</td></tr></table></div>"},
      // A special element stands between: a browser ignores the end tag.
      {"<span><div>x</span>y</div>", "<span><div>xy</div></span>"},
      // A line-break end tag is a line break to a browser.
      {"a</br>b", "a</br>b"},
  });
}

TEST(Balance, BlocksCloseParagraphs) {
  expectSanitized(UGCPolicy(), {
      {"<p>a<div>b</div>", "<p>a</p><div>b</div>"},
      {"<p>a<ul><li>b</li></ul>", "<p>a</p><ul><li>b</li></ul>"},
      {"<p>a<h2>b</h2>", "<p>a</p><h2>b</h2>"},
      {"<p>a<hr>b", "<p>a</p><hr>b"},
      {"<p>a<p>b", "<p>a</p><p>b</p>"},
      {"<p>a<table><tr><td>b</td></tr></table>",
       "<p>a</p><table><tr><td>b</td></tr></table>"},
      // What is open inside the paragraph is closed with it.
      {"<p><b>a<div>b</div>", "<p><b>a</b></p><div>b</div>"},
      {"<p><b>a</b><div>b</div></p>", "<p><b>a</b></p><div>b</div>"},
      // Inline elements do not close it.
      {"<p>a<span>b</span><img alt=\"c\">d</p>",
       "<p>a<span>b</span><img alt=\"c\">d</p>"},
  });
}

TEST(Balance, HeadingsCloseHeadings) {
  expectSanitized(UGCPolicy(), {
      {"<h1>a<h2>b</h2>", "<h1>a</h1><h2>b</h2>"},
      {"<h1>a</h2>b", "<h1>a</h1>b"},
      {"<h3><b>a</h3>b", "<h3><b>a</b></h3>b"},
      // A heading inside something else inside a heading stays nested.
      {"<h1><span><h2>b</h2></span></h1>",
       "<h1><span><h2>b</h2></span></h1>"},
  });
}

TEST(Balance, ItemsCloseTheirPredecessors) {
  expectSanitized(UGCPolicy(), {
      {"<ul><li>a<li>b</ul>", "<ul><li>a</li><li>b</li></ul>"},
      {"<ul><li><div>a<li>b</div></li></ul>",
       "<ul><li><div>a</div></li><li>b</li></ul>"},
      {"<ol><li><p><b>a<li>b</ol>",
       "<ol><li><p><b>a</b></p></li><li>b</li></ol>"},
      {"<ul><li>a<ul><li>b</ul></ul>", "<ul><li>a<ul><li>b</li></ul></li></ul>"},
      {"<dl><dt>a<dd>b<dt>c</dl>", "<dl><dt>a</dt><dd>b</dd><dt>c</dt></dl>"},
      {"<dl><dd><div>a<dd>b</dl>", "<dl><dd><div>a</div></dd><dd>b</dd></dl>"},
      // An item outside any list would close the page's own item.
      {"<li>a</li>b", "ab"},
      {"<div><li>a</li></div>", "<div>a</div>"},
      {"<dt>a<dd>b", "ab"},
      // Inside a block that stops the search it stands alone.
      {"<blockquote><li>a</li></blockquote>",
       "<blockquote><li>a</li></blockquote>"},
  });
}

TEST(Balance, CellsRowsAndSections) {
  expectSanitized(UGCPolicy(), {
      {"<table><tr><td>a<td>b</table>",
       "<table><tr><td>a</td><td>b</td></tr></table>"},
      {"<table><tr><td><div>x<td>y</div>",
       "<table><tr><td><div>x</div></td><td>y</td></tr></table>"},
      {"<table><tr><td>a<tr><td>b</table>",
       "<table><tr><td>a</td></tr><tr><td>b</td></tr></table>"},
      {"<table><thead><tr><th>h<tbody><tr><td>d</table>",
       "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>d</td></tr>"
       "</tbody></table>"},
      // The row and section a browser adds itself are not written.
      {"<table><td>x</table>", "<table><td>x</td></table>"},
      {"<table><tr><td>x</td></tr></table>",
       "<table><tr><td>x</td></tr></table>"},
      {"<table><caption>c<tr><td>x</table>",
       "<table><caption>c</caption><tr><td>x</td></tr></table>"},
      {"<table><colgroup><col>x</table>",
       "<table><colgroup><col></colgroup>x</table>"},
      // Text is judged decoded: a reference to a space keeps the group open,
      // one to a letter ends it.
      {"<table><colgroup>&#32;<col>&#x78;</table>",
       "<table><colgroup> <col></colgroup>x</table>"},
      {"<table><col><tr><td>x</table>",
       "<table><col><tr><td>x</td></tr></table>"},
      // What a browser puts before the table ends where a row starts.
      {"<table><div>x<tr><td>y</table>",
       "<table><div>x</div><tr><td>y</td></tr></table>"},
      // A table inside a table's row ends the first table.
      {"<table><tr><table><tr><td>x</table>",
       "<table><tr></tr></table><table><tr><td>x</td></tr></table>"},
      {"<table><tr><td>a<table><tr><td>b</table>c</td></tr></table>",
       "<table><tr><td>a<table><tr><td>b</td></tr></table>c</td></tr></table>"},
      // Table parts outside a table are ignored.
      {"<td>x</td>", "x"},
      {"<tr><td>x", "x"},
      {"<caption>x</caption><col><tbody>y</tbody>", "xy"},
      {"<div><th>x</th></div>", "<div>x</div>"},
      // A cell end tag of the other kind ends nothing.
      {"<table><tr><th>x</td>y</th></tr></table>",
       "<table><tr><th>xy</th></tr></table>"},
  });
}

TEST(Balance, NestedLinksAndFormattingAcrossBlocks) {
  expectSanitized(UGCPolicy(), {
      {"<a href=\"/1\">x<a href=\"/2\">y</a>z</a>",
       "<a href=\"/1\" rel=\"nofollow\">x</a>"
       "<a href=\"/2\" rel=\"nofollow\">y</a>z"},
      {"<a href=\"/1\"><b>x<a href=\"/2\">y</a></b>",
       "<a href=\"/1\" rel=\"nofollow\"><b>x</b></a>"
       "<a href=\"/2\" rel=\"nofollow\">y</a>"},
      // A cell starts afresh: a link in it does not end the outer link.
      {"<a href=\"/1\"><table><tr><td><a href=\"/2\">y</a></td></tr></table></a>",
       "<a href=\"/1\" rel=\"nofollow\"><table><tr><td>"
       "<a href=\"/2\" rel=\"nofollow\">y</a></td></tr></table></a>"},
      {"<b><p>x</b>y</p>", "<b><p>x</p></b>y"},
      {"<p><b>x</p>y", "<p><b>x</b></p>y"},
      {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
      // A formatting element inside a cell does not reach out of it.
      {"<b><table><tr><td>x</b>y</td></tr></table></b>",
       "<b><table><tr><td>xy</td></tr></table></b>"},
  });
}

TEST(Balance, RubyAndSelfClosingTags) {
  expectSanitized(UGCPolicy(), {
      {"<ruby>a<rt>b<rp>(</ruby>", "<ruby>a<rt>b</rt><rp>(</rp></ruby>"},
      {"<ruby>a<rp>(<rt>b<rp>)</ruby>",
       "<ruby>a<rp>(</rp><rt>b</rt><rp>)</rp></ruby>"},
      {"<div/>x", "<div/></div>x"},
      {"<p>a<br/>b<hr/>c", "<p>a<br/>b</p><hr/>c"},
      {"<a href=\"/x\"/>y", "<a href=\"/x\" rel=\"nofollow\"/></a>y"},
      {"<table><tr><td/>x</tr></table>", "<table><tr><td/></td>x</tr></table>"},
  });
}

// Elements whose parsing leaves the body's rules or reaches the document
// around the output are never written, whatever the policy allows.
TEST(Balance, ElementsItCannotKeepInPlace) {
  Policy p = sanitizer::NewPolicy();
  p.AllowElements({"html", "head", "body", "frameset", "frame", "form",
                   "select", "template", "plaintext", "svg", "math", "image",
                   "b"});
  expectSanitized(p, {
      {"<html><body><b>x</b></body></html>", "<b>x</b>"},
      {"<form>a</form><select>b</select><template>c</template>", "abc"},
      {"<svg><b>x</b></svg><math>y</math>", "<b>x</b>y"},
      {"<plaintext>x", "x"},
      {"<frameset><frame>x</frameset><image>", "x"},
  });
}

TEST(Balance, NestingDepthIsBounded) {
  std::string deep;
  for (int i = 0; i < 400; ++i) deep += "<div>";
  deep += "x";
  const std::string out = UGCPolicy().Sanitize(deep);
  const size_t opened = count(out, "<div>");
  EXPECT_LT(opened, sanitizer::Balancer::kMaxDepth);
  EXPECT_GT(opened, sanitizer::Balancer::kMaxDepth - 8);
  EXPECT_EQ(count(out, "</div>"), opened);
  EXPECT_NE(out.find('x'), std::string::npos);
}

TEST(Balance, BalancedMarkupPassesUnchanged) {
  const std::string html =
      "<h2 id=\"s\">Title</h2>\n\n<p>Some <em>em</em>, <strong>strong "
      "<code>code</code></strong> and <a href=\"/x\" rel=\"nofollow\">a link"
      "</a>.<br/>\n</p>\n\n<ul>\n<li>one</li>\n<li><p>two</p>\n<ol>\n<li>"
      "nested</li>\n</ol></li>\n</ul>\n\n<blockquote>\n<p>quote</p>\n"
      "</blockquote>\n\n<table>\n<thead>\n<tr>\n<th align=\"left\">h</th>\n"
      "</tr>\n</thead>\n\n<tbody>\n<tr>\n<td align=\"left\">d <del>x</del>"
      "</td>\n</tr>\n</tbody>\n</table>\n\n<pre><code>a &lt; b\n</code></pre>"
      "\n\n<div><dl><dt>t</dt><dd>d</dd></dl><hr/><ruby>a<rp>(</rp><rt>b</rt>"
      "<rp>)</rp></ruby></div>\n";
  EXPECT_EQ(UGCPolicy().Sanitize(html), html);
}

TEST(Balance, VoidElements) {
  for (const char* name : {"br", "hr", "img", "wbr", "area", "col", "input"}) {
    EXPECT_TRUE(sanitizer::isVoidElement(name)) << name;
  }
  for (const char* name : {"p", "a", "td", "span", "x-custom", "textarea"}) {
    EXPECT_FALSE(sanitizer::isVoidElement(name)) << name;
  }
}

}  // namespace
