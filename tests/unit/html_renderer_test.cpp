// The HTML renderer's construction, escaping, block output, header ids, table
// of contents and document operations, driven by direct calls on a buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/html_private.h"
#include "markdown/markdown.h"
#include "quorbel_markdown/program_configuration.h"

namespace {

using markdown::Buffer;
using markdown::Html;
using markdown::HtmlRendererParameters;

// Drives the renderer the way a parser would: content arrives through callbacks that write to the
// same buffer, or as text rendered beforehand, and the tests compare the whole buffer. The
// expected strings also fix the spacing, where a block puts a newline before itself if the buffer
// already holds something. Headers feed three pieces of renderer state, namely the used ids, the
// header count and the table of contents, which DocumentFooter places at the position noted by
// DocumentHeader. The final test goes through the parser and the program's configuration instead
// of calling the renderer directly.
constexpr int kDriverFlags = 0x7800;

// A content callback that appends `text` and reports `result`.
auto writes(Buffer& out, std::string text, bool result = true) {
  // The buffer is captured by reference and must be the same one passed to the renderer method,
  // since the callback receives no argument. The text is captured by value, so the callback does
  // not depend on the caller's string.
  return [&out, text, result] {
    out += text;
    // The text has been appended even when the result is false, so it is up to the renderer to
    // take it back.
    return result;
  };
}

TEST(HtmlRendererConstruction, OptionsAndDefaults) {
  Html xhtml(kDriverFlags, "t", "c", {});
  EXPECT_EQ(xhtml.GetFlags(), kDriverFlags);
  EXPECT_EQ(xhtml.closeTag, " />\n");
  EXPECT_EQ(xhtml.title, "t");
  EXPECT_EQ(xhtml.css, "c");
  // Empty parameters still give the return link a default content; the second renderer below shows
  // that a given value replaces it.
  EXPECT_EQ(xhtml.parameters.FootnoteReturnLinkContents, "<sup>[return]</sup>");
  EXPECT_EQ(xhtml.tocMarker, 0u);
  EXPECT_EQ(xhtml.headerCount, 0);
  EXPECT_EQ(xhtml.currentLevel, 0);
  EXPECT_TRUE(xhtml.toc.empty());
  EXPECT_TRUE(xhtml.headerIDs.empty());
  // Comparing addresses shows that the renderer refers to the object smartypants hands out for
  // these flags and holds no copy of its own.
  EXPECT_EQ(&xhtml.smartypants, &markdown::smartypants(kDriverFlags));

  HtmlRendererParameters params;
  params.FootnoteReturnLinkContents = "back";
  params.HeaderIDPrefix = "p-";
  Html html(0, "", "", params);
  EXPECT_EQ(html.closeTag, ">\n");
  EXPECT_EQ(html.parameters.FootnoteReturnLinkContents, "back");
  EXPECT_EQ(html.parameters.HeaderIDPrefix, "p-");

  auto made = markdown::NewHtmlRenderer(0x123, "", "");
  // The cast gives null unless the factory's object really is an Html.
  ASSERT_NE(dynamic_cast<Html*>(made.get()), nullptr);
  EXPECT_EQ(made->GetFlags(), 0x123);
  auto withParams =
      markdown::NewHtmlRendererWithParameters(0x800, "", "", params);
  EXPECT_EQ(dynamic_cast<Html*>(withParams.get())->parameters.HeaderIDPrefix,
            "p-");
}

TEST(HtmlRendererEscape, AttrEscape) {
  struct Case {
    std::string in, want;
  };
  // Ampersand, angle brackets and double quote are escaped, the apostrophe is not. An entity in
  // the input gets no special treatment, so its ampersand is escaped again. The row with control
  // bytes passes the length 6 because its zero byte would otherwise end the string early.
  const std::vector<Case> cases = {
      {"", ""},
      {"plain text", "plain text"},
      {"a<b && c'd", "a&lt;b &amp;&amp; c'd"},
      {"\"q\" <x> &", "&quot;q&quot; &lt;x&gt; &amp;"},
      {std::string("\x01\x7f\xc3\xa9\0z", 6), std::string("\x01\x7f\xc3\xa9\0z", 6)},
      {"&amp;", "&amp;amp;"},
  };
  for (const Case& c : cases) {
    Buffer out = "pre:";
    markdown::attrEscape(out, c.in);
    EXPECT_EQ(out, "pre:" + c.want) << c.in;
  }
}

TEST(HtmlRendererEscape, EntityEscapeWithSkip) {
  struct Case {
    std::string in;
    std::vector<markdown::SkipRange> skip;
    std::string want;
  };
  // A range is half open: in the second row 1 to 6 covers the five characters of &amp; and 7 to 11
  // the four of &lt;, while the y at 6 lies between them. The text in a range is copied without
  // checking that it is an entity, as the last row shows with two bare ampersands.
  const std::vector<Case> cases = {
      {"a&b<c", {}, "a&amp;b&lt;c"},
      {"x&amp;y&lt;", {{1, 6}, {7, 11}}, "x&amp;y&lt;"},
      {"&amp;\"&", {{0, 5}}, "&amp;&quot;&amp;"},
      {"<&gt;>", {{1, 5}}, "&lt;&gt;&gt;"},
      {"&&", {{0, 2}}, "&&"},
  };
  for (const Case& c : cases) {
    Buffer out;
    markdown::entityEscapeWithSkip(out, c.in, c.skip);
    EXPECT_EQ(out, c.want) << c.in;
  }
}

// The newline is added only to a buffer that holds something, so the first block of a fragment
// starts without a blank line.
TEST(HtmlRendererEscape, DoubleSpace) {
  Buffer empty;
  markdown::doubleSpace(empty);
  EXPECT_EQ(empty, "");
  Buffer some = "x";
  markdown::doubleSpace(some);
  EXPECT_EQ(some, "x\n");
}

TEST(HtmlRendererBlocks, ParagraphsAndRules) {
  Html r(kDriverFlags, "", "", {});
  Buffer out;
  r.Paragraph(out, writes(out, "text"));
  EXPECT_EQ(out, "<p>text</p>\n");

  out.clear();
  r.Paragraph(out, writes(out, "a"));
  r.Paragraph(out, writes(out, "b"));
  // The first paragraph ends its own line, and the second adds one more newline before itself,
  // which makes the blank line.
  EXPECT_EQ(out, "<p>a</p>\n\n<p>b</p>\n");

  out.clear();
  r.HRule(out);
  r.HRule(out);
  EXPECT_EQ(out, "<hr />\n\n<hr />\n");

  Html html(0, "", "", {});
  out.clear();
  html.HRule(out);
  EXPECT_EQ(out, "<hr>\n");
}

TEST(HtmlRendererBlocks, HtmlAndQuote) {
  Html r(0, "", "", {});
  Buffer out;
  r.BlockHtml(out, "<div>x</div>");
  // The content brings its own final newline, and the closing tag follows it directly.
  r.BlockQuote(out, "<p>q</p>\n");
  EXPECT_EQ(out, "<div>x</div>\n\n<blockquote>\n<p>q</p>\n</blockquote>\n");

  Html skip(markdown::RenderSkipHtml, "", "", {});
  Buffer skipped = "keep";
  // A skipped block adds nothing, not even the separating newline.
  skip.BlockHtml(skipped, "<div>x</div>");
  EXPECT_EQ(skipped, "keep");
}

TEST(HtmlRendererBlocks, CodeBlockLanguageClasses) {
  struct Case {
    std::string lang, opening;
  };
  // The language is split at white space, one leading dot is taken off each word, and words left
  // empty are dropped. So a, ..b, a lone dot and c give a .b c, and only the first word carries
  // the language- prefix. With no word left the class is omitted. The literals are split after
  // some hex escapes because a following b or c would be read as another hex digit.
  const std::vector<Case> cases = {
      {"", "<pre><code>"},
      {".", "<pre><code>"},
      {" \t ", "<pre><code>"},
      {"ruby", "<pre><code class=\"language-ruby\">"},
      {".ruby python", "<pre><code class=\"language-ruby python\">"},
      {"  a  ..b . c ", "<pre><code class=\"language-a .b c\">"},
      // U+00A0 and U+3000 separate words too; a stray byte does not.
      {"a\xc2\xa0" "b\xe3\x80\x80" "c", "<pre><code class=\"language-a b c\">"},
      {"a\xff" "b", "<pre><code class=\"language-a\xff" "b\">"},
      {"x\"y", "<pre><code class=\"language-x&quot;y\">"},
  };
  Html r(kDriverFlags, "", "", {});
  for (const Case& c : cases) {
    Buffer out;
    r.BlockCode(out, "a<b && c'd\n", c.lang);
    EXPECT_EQ(out, c.opening + "a&lt;b &amp;&amp; c'd\n</code></pre>\n")
        << c.lang;
  }
  Buffer out = "<p>x</p>\n";
  r.BlockCode(out, "y\n", "");
  EXPECT_EQ(out, "<p>x</p>\n\n<pre><code>y\n</code></pre>\n");
}

TEST(HtmlRendererBlocks, Lists) {
  Html r(kDriverFlags, "", "", {});
  Buffer out;
  // The list writes its opening tag, runs the callback and then closes, so the items must go to
  // the same buffer.
  r.List(
      out,
      [&] {
        r.ListItem(out, "a", markdown::ListItemBeginningOfList);
        r.ListItem(out, "b", markdown::ListItemEndOfList);
        return true;
      },
      markdown::ListItemBeginningOfList);
  EXPECT_EQ(out, "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n");

  out.clear();
  const int ordered = markdown::ListTypeOrdered;
  r.List(
      out,
      [&] {
        r.ListItem(out, "<p>a</p>",
                   ordered | markdown::ListItemContainsBlock |
                       markdown::ListItemBeginningOfList);
        // An item that contains blocks gets a blank line before it unless it is flagged as the
        // first of its list, as the item above is.
        r.ListItem(out, "<p>b</p>", ordered | markdown::ListItemContainsBlock);
        return true;
      },
      ordered | markdown::ListItemBeginningOfList);
  EXPECT_EQ(out, "<ol>\n<li><p>a</p></li>\n\n<li><p>b</p></li>\n</ol>\n");
}

TEST(HtmlRendererBlocks, Tables) {
  Html r(kDriverFlags, "", "", {});
  struct Case {
    int align;
    std::string th, td;
  };
  // An alignment of 7 is none of the three named values and gives a cell without the attribute,
  // like 0.
  const std::vector<Case> cases = {
      {0, "<th>", "<td>"},
      {markdown::TableAlignmentLeft, "<th align=\"left\">", "<td align=\"left\">"},
      {markdown::TableAlignmentRight, "<th align=\"right\">",
       "<td align=\"right\">"},
      {markdown::TableAlignmentCenter, "<th align=\"center\">",
       "<td align=\"center\">"},
      {7, "<th>", "<td>"},
  };
  for (const Case& c : cases) {
    Buffer th, td;
    r.TableHeaderCell(th, "h", c.align);
    r.TableCell(td, "d", c.align);
    EXPECT_EQ(th, c.th + "h</th>") << c.align;
    EXPECT_EQ(td, c.td + "d</td>") << c.align;
  }

  // A table is built from the inside out: cells go into a row buffer, rows into the header or body
  // buffer, and Table wraps the two finished parts.
  Buffer header, body, row;
  r.TableHeaderCell(row, "A", 0);
  r.TableHeaderCell(row, "B", markdown::TableAlignmentRight);
  r.TableRow(header, row);
  // TableRow has already put the cells into the header, so the row is emptied before reuse;
  // otherwise the header cells would show up again in the body.
  row.clear();
  r.TableCell(row, "1", 0);
  r.TableCell(row, "2", markdown::TableAlignmentRight);
  r.TableRow(body, row);
  row.clear();
  r.TableCell(row, "3", 0);
  // An empty cell still gets its tags and alignment, which keeps the columns in step.
  r.TableCell(row, "", markdown::TableAlignmentRight);
  r.TableRow(body, row);
  Buffer out = "<p>x</p>\n";
  r.Table(out, header, body, {0, markdown::TableAlignmentRight});
  EXPECT_EQ(out,
            "<p>x</p>\n\n<table>\n<thead>\n"
            "<tr>\n<th>A</th>\n<th align=\"right\">B</th>\n</tr>\n"
            "</thead>\n\n<tbody>\n"
            "<tr>\n<td>1</td>\n<td align=\"right\">2</td>\n</tr>\n"
            "\n<tr>\n<td>3</td>\n<td align=\"right\"></td>\n</tr>\n"
            "</tbody>\n</table>\n");
}

TEST(HtmlRendererBlocks, TitleBlock) {
  struct Case {
    std::string in, want;
  };
  // The marker is a percent sign followed by a space, taken off at the start of each line; without
  // the space, as in %b, the line stays whole. The text is not escaped. A newline is added before
  // the closing tag, but none before or after the heading.
  const std::vector<Case> cases = {
      {"% Title\n% Author", "<h1 class=\"title\">Title\nAuthor\n</h1>"},
      {"%Title & <x>", "<h1 class=\"title\">%Title & <x>\n</h1>"},
      {"% a\n% b\n% c", "<h1 class=\"title\">a\nb\nc\n</h1>"},
      {"% a\n%b", "<h1 class=\"title\">a\n%b\n</h1>"},
  };
  Html r(kDriverFlags, "", "", {});
  for (const Case& c : cases) {
    Buffer out = "x";
    r.TitleBlock(out, c.in);
    EXPECT_EQ(out, "x" + c.want) << c.in;
  }
}

TEST(HtmlRendererCallbacks, FalseLeavesBufferUnchanged) {
  // The table of contents is switched on so that the check on r.toc below means something; without
  // the flag it would stay empty anyway.
  Html r(kDriverFlags | markdown::RenderToc, "", "", {});
  const std::string before = "<p>before</p>\n";
  Buffer out = before;
  // The separating newline must go too, so the buffer has to shrink back to its state before the
  // call and not just lose the callback's text.
  r.Paragraph(out, writes(out, "partial", false));
  EXPECT_EQ(out, before);
  r.Header(out, writes(out, "partial", false), 2, "id");
  EXPECT_EQ(out, before);
  r.List(out, writes(out, "<li>x</li>\n", false), markdown::ListTypeOrdered);
  EXPECT_EQ(out, before);
  // A failed header adds no table-of-contents entry.
  EXPECT_TRUE(r.toc.empty());

  Buffer empty;
  r.Paragraph(empty, writes(empty, "x", false));
  EXPECT_EQ(empty, "");
  // The footnote section closes whatever its list callback says.
  r.Footnotes(empty, writes(empty, "x", false));
  // The list and its x are taken back, but the section's div and rule remain.
  EXPECT_EQ(empty, "<div class=\"footnotes\">\n\n<hr />\n</div>\n");
}

TEST(HtmlRendererHeaders, Openings) {
  Html r(kDriverFlags, "", "", {});
  Buffer out;
  for (int level = 1; level <= 6; ++level) {
    out.clear();
    // With an empty id and no table of contents the id attribute is left out.
    r.Header(out, writes(out, "T"), level, "");
    const std::string n = std::to_string(level);
    EXPECT_EQ(out, "<h" + n + ">T</h" + n + ">\n");
  }
  out = "<p>x</p>\n";
  r.Header(out, writes(out, "T"), 2, "a\"b");
  EXPECT_EQ(out, "<p>x</p>\n\n<h2 id=\"a&quot;b\">T</h2>\n");
  EXPECT_TRUE(r.toc.empty());

  HtmlRendererParameters params;
  params.HeaderIDPrefix = "pre-";
  params.HeaderIDSuffix = "-suf";
  Html affixed(kDriverFlags, "", "", params);
  out.clear();
  affixed.Header(out, writes(out, "A"), 1, "intro");
  // The repeated id is numbered before prefix and suffix are added, so the number stands inside
  // them: pre-intro-1-suf.
  affixed.Header(out, writes(out, "B"), 1, "intro");
  EXPECT_EQ(out,
            "<h1 id=\"pre-intro-suf\">A</h1>\n\n"
            "<h1 id=\"pre-intro-1-suf\">B</h1>\n");
}

TEST(HtmlRendererHeaders, UniqueIds) {
  struct Case {
    std::vector<std::string> ids, want;
  };
  // A repeated id gets the next number. If that name is already taken, the taken name is extended:
  // after a and a-1, another a becomes a-1-1. In the fourth row the second a has itself produced
  // a-1, so the given a-1 turns into a-1-1 and the last a into a-2. Empty ids follow the same
  // rule.
  const std::vector<Case> cases = {
      {{"intro", "intro", "intro"}, {"intro", "intro-1", "intro-2"}},
      {{"a", "a-1", "a"}, {"a", "a-1", "a-1-1"}},
      {{"intro", "intro-1", "intro"}, {"intro", "intro-1", "intro-1-1"}},
      {{"a", "a", "a-1", "a"}, {"a", "a-1", "a-1-1", "a-2"}},
      {{"", ""}, {"", "-1"}},
  };
  for (const Case& c : cases) {
    // Used ids are remembered in the renderer, so each row starts with a new one, and the order of
    // ids within a row decides the result.
    Html r(0, "", "", {});
    std::vector<std::string> got;
    for (const std::string& id : c.ids) got.push_back(r.ensureUniqueHeaderID(id));
    EXPECT_EQ(got, c.want) << c.ids.size();
  }
}

TEST(HtmlRendererToc, NestedLevels) {
  Html r(kDriverFlags | markdown::RenderToc, "", "", {});
  Buffer out;
  // This call has to come before any content, because it notes where the finished table is to be
  // inserted.
  r.DocumentHeader(out);
  const int levels[] = {1, 2, 2, 1};
  const char* texts[] = {"A", "B", "C", "D"};
  // The headers have no id, so with the table switched on they are given toc_0 to toc_3 in order,
  // and the entries link to the same names.
  for (int i = 0; i < 4; ++i) r.Header(out, writes(out, texts[i]), levels[i], "");
  r.DocumentFooter(out);
  // The inner list opens inside the item for A, which is why that item is closed only after C,
  // when the level drops back to 1.
  EXPECT_EQ(out,
            "<nav>\n"
            "<ul>\n<li><a href=\"#toc_0\">A</a>\n<ul>\n"
            "<li><a href=\"#toc_1\">B</a></li>\n"
            "<li><a href=\"#toc_2\">C</a></li>\n"
            "</ul></li>\n<li><a href=\"#toc_3\">D</a></li>\n</ul>\n"
            "</nav>\n\n"
            "<h1 id=\"toc_0\">A</h1>\n\n<h2 id=\"toc_1\">B</h2>\n\n"
            "<h2 id=\"toc_2\">C</h2>\n\n<h1 id=\"toc_3\">D</h1>\n");
}

TEST(HtmlRendererToc, DeepFirstEntryAndFinalize) {
  Html r(0, "", "", {});
  // A first entry at level 3 opens three lists, with an empty item at levels 1 and 2 to hold the
  // next one.
  r.TocHeader("X", 3);
  // Dropping from level 3 to 1 closes two lists and their items. The anchor is escaped, while the
  // text counts as already rendered and its angle bracket is written as it is.
  r.TocHeaderWithAnchor("Y<", 1, "a&b");
  EXPECT_EQ(r.headerCount, 2);
  r.TocFinalize();
  // The outermost list is closed but its level is kept.
  EXPECT_EQ(r.currentLevel, 1);
  EXPECT_EQ(r.toc,
            "<ul>\n<li>\n<ul>\n<li>\n<ul>\n<li><a href=\"#toc_0\">X</a></li>\n"
            "</ul></li>\n</ul></li>\n<li><a href=\"#a&amp;b\">Y<</a></li>\n"
            "</ul>\n");

  Html open(0, "", "", {});
  open.TocHeader("X", 3);
  // The level is still 3 here, so this one call has to close all three lists.
  open.TocFinalize();
  EXPECT_EQ(open.toc,
            "<ul>\n<li>\n<ul>\n<li>\n<ul>\n<li><a href=\"#toc_0\">X</a></li>\n"
            "</ul></li>\n</ul></li>\n</ul>\n");
}

TEST(HtmlRendererToc, OmitContentsKeepsOnlyTheTable) {
  Html r(markdown::RenderToc | markdown::RenderOmitContents, "", "", {});
  Buffer out;
  r.DocumentHeader(out);
  // The callback still has to run even though the header is left out of the output, since its text
  // becomes the entry and the given id x its link.
  r.Header(out, writes(out, "A"), 1, "x");
  r.Paragraph(out, writes(out, "body"));
  r.DocumentFooter(out);
  // The footer keeps the table alone: neither the header nor the paragraph is left, and no blank
  // line follows the nav.
  EXPECT_EQ(out, "<nav>\n<ul>\n<li><a href=\"#x\">A</a></li>\n</ul>\n</nav>\n");
}

TEST(HtmlRendererFootnotes, SectionAndItems) {
  Html r(kDriverFlags, "", "", {});
  Buffer out;
  r.Footnotes(out, [&] {
    // The item is flagged as the first of its list, so no blank line separates it from the opening
    // tag.
    r.FootnoteItem(out, "note", "text", markdown::ListItemBeginningOfList);
    return true;
  });
  EXPECT_EQ(out,
            "<div class=\"footnotes\">\n\n<hr />\n\n<ol>\n"
            "<li id=\"fn:note\">text</li>\n</ol>\n</div>\n");

  HtmlRendererParameters params;
  params.FootnoteAnchorPrefix = "p.";
  Html back(kDriverFlags | markdown::RenderFootnoteReturnLinks, "", "", params);
  // The buffer must not be empty here, or the newline that the block item puts before itself would
  // not appear.
  out = "<ol>";
  back.FootnoteItem(out, "Note 1!", "<p>a</p>",
                    markdown::ListItemContainsBlock);
  // Without the block flag no newline is put in front, so this item follows the first one's line
  // directly.
  back.FootnoteItem(out, "x", "b", 0);
  // The ids mirror those FootnoteRef writes: the item is fn:p.Note-1, and its return link leads to
  // fnref:p.Note-1.
  EXPECT_EQ(out,
            "<ol>\n<li id=\"fn:p.Note-1\"><p>a</p> <a class=\"footnote-return\" "
            "href=\"#fnref:p.Note-1\"><sup>[return]</sup></a></li>\n"
            "<li id=\"fn:p.x\">b <a class=\"footnote-return\" "
            "href=\"#fnref:p.x\"><sup>[return]</sup></a></li>\n");

  // The prefix p. set earlier still applies. The return content is written as markup, so its
  // entity is not escaped.
  params.FootnoteReturnLinkContents = "&#8617;";
  Html custom(markdown::RenderFootnoteReturnLinks, "", "", params);
  out.clear();
  custom.FootnoteItem(out, "n", "t", markdown::ListItemBeginningOfList);
  EXPECT_EQ(out,
            "<li id=\"fn:p.n\">t <a class=\"footnote-return\" "
            "href=\"#fnref:p.n\">&#8617;</a></li>\n");
}

TEST(HtmlRendererDocument, CompletePageXhtml) {
  // The title runs through the typographic replacement that these flags enable, so its quotes come
  // out curly, while the stylesheet address is only escaped.
  Html r(kDriverFlags | markdown::RenderCompletePage, "T & \"x\"",
         "s.css?a&b", {});
  Buffer out;
  r.DocumentHeader(out);
  const std::string head =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
      "<head>\n"
      "  <title>T &amp; &ldquo;x&rdquo;</title>\n"
      "  <meta name=\"GENERATOR\" content=\"Orvantide Markdown Processor "
      "v1.1\" />\n"
      "  <meta charset=\"utf-8\" />\n"
      "  <link rel=\"stylesheet\" type=\"text/css\" href=\"s.css?a&amp;b\" />\n"
      "</head>\n"
      "<body>\n";
  EXPECT_EQ(out, head);
  // The marker lies just behind the opening body tag, where a table of contents would go.
  EXPECT_EQ(r.tocMarker, head.size());
  r.Paragraph(out, writes(out, "Hi"));
  r.DocumentFooter(out);
  EXPECT_EQ(out, head + "\n<p>Hi</p>\n\n</body>\n</html>\n");
}

TEST(HtmlRendererDocument, CompletePageHtmlWithToc) {
  // Without a stylesheet the link line is missing from the head, and without typographic flags the
  // title's quotes are merely escaped.
  Html r(markdown::RenderCompletePage | markdown::RenderToc, "T & \"x\"", "",
         {});
  Buffer out;
  r.DocumentHeader(out);
  const std::string head =
      "<!DOCTYPE html>\n"
      "<html>\n"
      "<head>\n"
      "  <title>T &amp; &quot;x&quot;</title>\n"
      "  <meta name=\"GENERATOR\" content=\"Orvantide Markdown Processor "
      "v1.1\">\n"
      "  <meta charset=\"utf-8\">\n"
      "</head>\n"
      "<body>\n";
  EXPECT_EQ(out, head);
  r.Header(out, writes(out, "A"), 1, "");
  r.DocumentFooter(out);
  // The table is inserted at the marker, before the header that was already written, with a blank
  // line on either side of it.
  EXPECT_EQ(out, head +
                     "\n<nav>\n<ul>\n<li><a href=\"#toc_0\">A</a></li>\n</ul>\n"
                     "</nav>\n\n<h1 id=\"toc_0\">A</h1>\n"
                     "\n</body>\n</html>\n");
}

TEST(HtmlRendererDocument, FragmentHasNoFrame) {
  // Title and stylesheet are given on purpose: without the complete page flag neither may show up.
  Html r(kDriverFlags, "title", "css", {});
  Buffer out;
  r.DocumentHeader(out);
  EXPECT_EQ(out, "");
  r.Paragraph(out, writes(out, "x"));
  r.DocumentFooter(out);
  EXPECT_EQ(out, "<p>x</p>\n");
}

TEST(HtmlRendererEndToEnd, Paragraphs) {
  struct Case {
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"text\n", "<p>text</p>\n"},
      {"a\n\nb\n", "<p>a</p>\n\n<p>b</p>\n"},
      {"Tom & < Jerry >\n", "<p>Tom &amp; &lt; Jerry &gt;</p>\n"},
      // A tag is handed through raw; the sanitizer deals with it later.
      {"Tom & <Jerry>\n", "<p>Tom &amp; <Jerry></p>\n"},
      {"He said \"hi\" -- see it's 1/2 (c)...\n",
       "<p>He said &ldquo;hi&rdquo; &ndash; see it&rsquo;s "
       "<sup>1</sup>&frasl;<sub>2</sub> &copy;&hellip;</p>\n"},
  };
  for (const Case& c : cases) {
    // The text is taken before sanitizing, which is why the unknown Jerry tag can still be seen in
    // the result.
    EXPECT_EQ(quorbel::programConfiguration().unsanitized(c.in), c.want) << c.in;
  }
}

}  // namespace
