// The HTML renderer's span output, link and image markup, raw tags, plain
// text, and the address and tag tests behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/html_private.h"
#include "markdown/links.h"

namespace {

using markdown::Buffer;
using markdown::Html;
using markdown::HtmlRendererParameters;

// Calls the renderer's methods one at a time on a local buffer and compares the appended bytes
// with literal strings. A typical test walks a table, builds a renderer from the row's flags and
// prefix, and prints the row's input when it fails. The free functions that recognise links and
// tags are tested directly as well, and their rows explain results seen in the link and raw tag
// tables. No renderer or buffer outlives its test. With the flag value here void tags end in a
// slash and straight double quotes in text turn curly; with 0 neither happens.
constexpr int kDriverFlags = 0x7800;
constexpr int kNofollow = markdown::RenderNofollowLinks;
constexpr int kNoreferrer = markdown::RenderNoreferrerLinks;
constexpr int kTargetBlank = markdown::RenderHrefTargetBlank;

// Only the prefix is set and the other parameters keep their defaults, so a row's result depends
// on its flags and prefix alone.
HtmlRendererParameters withAbsolutePrefix(std::string prefix) {
  HtmlRendererParameters params;
  params.AbsolutePrefix = std::move(prefix);
  return params;
}

// Empty content makes Emphasis write nothing, while the strong, triple, strike and code spans
// still write an empty pair of tags. The emphasis and strike spans take content that is already
// rendered and pass its tags and entities through; CodeSpan takes plain text and escapes it,
// leaving the apostrophe alone.
TEST(HtmlInlineSpans, SimpleSpans) {
  Html r(kDriverFlags, "", "", {});
  struct Case {
    std::string name;
    // A method must have exactly this signature to join the table; FootnoteRef, which takes a
    // number too, is tested separately.
    void (Html::*op)(Buffer&, std::string_view);
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"em", &Html::Emphasis, "x", "<em>x</em>"},
      {"em empty", &Html::Emphasis, "", ""},
      {"strong", &Html::DoubleEmphasis, "<i>x</i>", "<strong><i>x</i></strong>"},
      {"strong empty", &Html::DoubleEmphasis, "", "<strong></strong>"},
      {"triple", &Html::TripleEmphasis, "x", "<strong><em>x</em></strong>"},
      {"triple empty", &Html::TripleEmphasis, "", "<strong><em></em></strong>"},
      {"del", &Html::StrikeThrough, "x&amp;", "<del>x&amp;</del>"},
      {"del empty", &Html::StrikeThrough, "", "<del></del>"},
      {"code", &Html::CodeSpan, "a<b", "<code>a&lt;b</code>"},
      {"code quotes", &Html::CodeSpan, "it's \"x\" &",
       "<code>it's &quot;x&quot; &amp;</code>"},
      {"code empty", &Html::CodeSpan, "", "<code></code>"},
      {"entity", &Html::Entity, "&copy;", "&copy;"},
      {"raw tag", &Html::RawHtmlTag, "<span class=\"x\">",
       "<span class=\"x\">"},
  };
  for (const Case& c : cases) {
    // The text already present proves that a span appends, and for the empty emphasis row the
    // buffer must come back as just this text.
    Buffer out = "text ";
    (r.*c.op)(out, c.in);
    EXPECT_EQ(out, "text " + c.want) << c.name;
  }
}

TEST(HtmlInlineSpans, LineBreakAndFootnoteRef) {
  Html xhtml(kDriverFlags, "", "", {});
  // Flags 0 select the form of void tags without a slash; both forms end in a newline.
  Html html(0, "", "", {});
  Buffer out;
  xhtml.LineBreak(out);
  html.LineBreak(out);
  EXPECT_EQ(out, "<br />\n<br>\n");

  HtmlRendererParameters params;
  params.FootnoteAnchorPrefix = "p.";
  Html r(kDriverFlags, "", "", params);
  // The two line breaks are still in the buffer and would otherwise precede the reference in the
  // next comparison.
  out.clear();
  // The name is turned into an anchor: Note 1! gives Note-1, with the space made a hyphen, the
  // final mark dropped and the capital kept. The prefix p. follows fnref: in the id and fn: in the
  // link. The number 12 is just the visible text.
  r.FootnoteRef(out, "Note 1!", 12);
  EXPECT_EQ(out,
            "<sup class=\"footnote-ref\" id=\"fnref:p.Note-1\"><a "
            "rel=\"footnote\" href=\"#fn:p.Note-1\">12</a></sup>");
}

TEST(HtmlInlineLinks, Images) {
  struct Case {
    int flags;
    std::string prefix, link, title, alt, want;
  };
  const std::vector<Case> cases = {
      {kDriverFlags, "", "p.png", "", "x", "<img src=\"p.png\" alt=\"x\" />\n"},
      {0, "", "p.png", "", "", "<img src=\"p.png\" alt=\"\">\n"},
      {kDriverFlags, "", "a&b.png", "say \"hi\"", "<x>",
       "<img src=\"a&amp;b.png\" alt=\"&lt;x&gt;\" title=\"say &quot;hi&quot;\" "
       "/>\n"},
      {kDriverFlags, "http://h", "/p.png", "", "x",
       "<img src=\"http://h/p.png\" alt=\"x\" />\n"},
      {kDriverFlags, "http://h", "#f", "", "x",
       "<img src=\"http://h/#f\" alt=\"x\" />\n"},
      {kDriverFlags, "http://h", "p.png", "", "x",
       "<img src=\"p.png\" alt=\"x\" />\n"},
      {kDriverFlags | markdown::RenderSkipImages, "", "p.png", "t", "x", ""},
  };
  for (const Case& c : cases) {
    // Flags and prefix are fixed at construction, so each row needs its own renderer.
    Html r(c.flags, "", "", withAbsolutePrefix(c.prefix));
    Buffer out;
    r.Image(out, c.link, c.title, c.alt);
    EXPECT_EQ(out, c.want) << c.link;
  }
}

TEST(HtmlInlineLinks, Links) {
  struct Case {
    int flags;
    std::string prefix, link, title, content, want;
  };
  // Content is already rendered and goes into a link unchanged, but a link refused by the skip or
  // safe-link flag leaves its content in tt, escaped. The rel and target attributes are for links
  // that are not relative: /local and #top get none, while //x.y/ and even a.html do. The
  // attribute order is href, title, rel, target.
  const std::vector<Case> cases = {
      {kDriverFlags, "", "http://h/?a&b", "", "<em>x</em>",
       "<a href=\"http://h/?a&amp;b\"><em>x</em></a>"},
      {kDriverFlags, "", "", "", "x", "<a href=\"\">x</a>"},
      {kDriverFlags, "", "u", "a \"t\"", "x",
       "<a href=\"u\" title=\"a &quot;t&quot;\">x</a>"},
      {markdown::RenderSkipLinks, "", "http://h", "", "<b>&",
       "<tt>&lt;b&gt;&amp;</tt>"},
      {markdown::RenderSafelink, "", "javascript:x", "", "c", "<tt>c</tt>"},
      {markdown::RenderSafelink, "", "/local", "", "c",
       "<a href=\"/local\">c</a>"},
      {kNofollow | kNoreferrer, "", "ftp://x.y/", "", "c",
       "<a href=\"ftp://x.y/\" rel=\"nofollow noreferrer\">c</a>"},
      {kNofollow | kNoreferrer, "", "/local", "", "c",
       "<a href=\"/local\">c</a>"},
      {kNofollow | kNoreferrer, "", "#top", "", "c", "<a href=\"#top\">c</a>"},
      {kNofollow | kNoreferrer, "", "//x.y/", "", "c",
       "<a href=\"//x.y/\" rel=\"nofollow noreferrer\">c</a>"},
      {kNoreferrer, "", "a.html", "", "c",
       "<a href=\"a.html\" rel=\"noreferrer\">c</a>"},
      {kNofollow | kTargetBlank, "", "http://h", "t", "c",
       "<a href=\"http://h\" title=\"t\" rel=\"nofollow\" "
       "target=\"_blank\">c</a>"},
      {kTargetBlank, "", "/x", "", "c", "<a href=\"/x\">c</a>"},
      {0, "http://h", "x/y", "", "c", "<a href=\"x/y\">c</a>"},
      {0, "http://h", "/x/y", "", "c", "<a href=\"http://h/x/y\">c</a>"},
      {0, "http://h", "#a", "", "c", "<a href=\"http://h/#a\">c</a>"},
  };
  for (const Case& c : cases) {
    Html r(c.flags, "", "", withAbsolutePrefix(c.prefix));
    Buffer out;
    r.Link(out, c.link, c.title, c.content);
    EXPECT_EQ(out, c.want) << c.link << " flags " << c.flags;
  }
}

TEST(HtmlInlineLinks, AutoLinks) {
  const int normal = markdown::LinkTypeNormal;
  const int email = markdown::LinkTypeEmail;
  struct Case {
    int flags;
    std::string link;
    int kind;
    std::string want;
  };
  const std::vector<Case> cases = {
      {kDriverFlags, "/p?x=1&amp;y=2", normal,
       "<a href=\"/p?x=1&amp;y=2\">/p?x=1&amp;y=2</a>"},
      {kDriverFlags, "http://h/&lt;&amp;", normal,
       "<a href=\"http://h/&lt;&amp;\">http://h/&lt;&amp;</a>"},
      {kDriverFlags, "http://h/&#38;", normal,
       "<a href=\"http://h/&amp;#38;\">http://h/&amp;#38;</a>"},
      {kDriverFlags, "http://h/&AMP;", normal,
       "<a href=\"http://h/&amp;AMP;\">http://h/&amp;AMP;</a>"},
      {kDriverFlags, "http://h/&abcdef;", normal,
       "<a href=\"http://h/&amp;abcdef;\">http://h/&amp;abcdef;</a>"},
      {kDriverFlags, "h?&a;&ab;&&abcde;\"", normal,
       "<a href=\"h?&amp;a;&ab;&amp;&abcde;&quot;\">"
       "h?&amp;a;&ab;&amp;&abcde;&quot;</a>"},
      {kDriverFlags, "u@h", email, "<a href=\"mailto:u@h\">u@h</a>"},
      {kDriverFlags, "mailto:u@h", normal, "<a href=\"mailto:u@h\">u@h</a>"},
      {kDriverFlags, "mailto://u&amp;", normal,
       "<a href=\"mailto://u&amp;\">u&amp;amp;</a>"},
      {markdown::RenderSafelink, "javascript:x&amp;<", normal,
       "<tt>javascript:x&amp;&lt;</tt>"},
      {markdown::RenderSafelink, "u@h", email, "<a href=\"mailto:u@h\">u@h</a>"},
      {markdown::RenderSafelink, "http://h", normal,
       "<a href=\"http://h\">http://h</a>"},
      {kNofollow | kNoreferrer | kTargetBlank, "http://h", normal,
       "<a href=\"http://h\" rel=\"nofollow noreferrer\" "
       "target=\"_blank\">http://h</a>"},
      {kNofollow, "/x", normal, "<a href=\"/x\">/x</a>"},
  };
  for (const Case& c : cases) {
    Html r(c.flags, "", "", {});
    Buffer out;
    r.AutoLink(out, c.link, c.kind);
    EXPECT_EQ(out, c.want) << c.link;
  }

  // The prefix goes into the href of a normal link but not into its visible text. An email link
  // takes mailto: instead, even when the address starts with a slash.
  Html prefixed(0, "", "", withAbsolutePrefix("http://h"));
  Buffer out;
  prefixed.AutoLink(out, "/x", normal);
  prefixed.AutoLink(out, "/u@h", email);
  EXPECT_EQ(out, "<a href=\"http://h/x\">/x</a><a href=\"mailto:/u@h\">/u@h</a>");
}

TEST(HtmlInlineLinks, RelativeAndSafeLinks) {
  struct Case {
    std::string link;
    bool relative, safe;
  };
  const std::vector<Case> cases = {
      {"/", true, false},
      {"/a", true, true},
      {"#", true, false},
      {"#a", true, false},
      {"", false, false},
      {"//a", false, false},
      {"a/b", false, false},
      {"../a", false, false},
      {"http://", false, false},
      {"http:// x", false, false},
      {"http://-x", false, false},
      {"HTTP://X", false, true},
      {"https://h", false, true},
      {"hTtPs://9", false, true},
      {"ftp://h", false, true},
      {"mailto://u", false, true},
      {"mailto:u@h", false, false},
      {"javascript:alert(1)", false, false},
      {"/\xc3\xa9", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markdown::isRelativeLink(c.link), c.relative) << c.link;
    EXPECT_EQ(markdown::isSafeLink(c.link), c.safe) << c.link;
  }
}

TEST(HtmlInlineTags, FindHtmlTagPos) {
  struct Case {
    std::string tag, name;
    bool found;
    size_t pos;
  };
  // The position is the index of the closing bracket, 11 for the first row. The name is compared
  // as a prefix without regard to case, so abbr matches a and imgx matches img, but something must
  // stand between the name and the bracket, so a bare a tag does not match. Brackets inside quotes
  // or backticks are passed over. The byte 0xC1 is a capital A with the high bit set and must not
  // be taken for one.
  const std::vector<Case> cases = {
      {"<a href=\"x\">", "a", true, 11},
      {"< a href=\"x\">", "a", true, 12},
      {"</a >", "a", true, 4},
      {"< / A\thref='>'>", "a", true, 14},
      {"<abbr title=\"t\">", "a", true, 15},
      {"<imgx>", "img", true, 5},
      {"<style type=\"text/css\">", "style", true, 22},
      {"<STYLE x>", "style", true, 8},
      {"<a>", "a", false, 0},
      {"</a>", "a", false, 0},
      {"<img>", "img", false, 0},
      {"<style>", "style", false, 0},
      {"<b>", "a", false, 0},
      {"<a title=\"it's\">", "a", false, 0},
      {"<a x=`>`>", "a", true, 8},
      {"<a", "a", false, 0},
      {"<im", "img", false, 0},
      {"", "a", false, 0},
      {"a href>", "a", false, 0},
      {"<\xc1 x>", "a", false, 0},
  };
  for (const Case& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(markdown::findHtmlTagPos(c.tag, c.name, pos), c.found) << c.tag;
    EXPECT_EQ(markdown::isHtmlTag(c.tag, c.name), c.found) << c.tag;
    // The position has a meaning only after a match; the zeros in the other rows are filler.
    if (c.found) {
      EXPECT_EQ(pos, c.pos) << c.tag;
    }
  }
}

TEST(HtmlInlineTags, SkipHelpers) {
  struct Case {
    std::string html;
    size_t start;
    size_t want;
  };
  // The result is the index of the first bracket outside quotes, or the start position when there
  // is none, so a caller cannot tell a miss from a match at the start by the index alone.
  const std::vector<Case> cases = {
      {"ab>c", 0, 2},
      {"'>'>", 0, 3},
      {"\">\">", 0, 3},
      {"`>`>", 0, 3},
      {"\"'\">'>", 0, 5},  // the ' inside "..." flips its own toggle
      {"no close", 2, 2},
      {">x>", 1, 2},
      {"'>", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(markdown::skipUntilCharIgnoreQuotes(c.html, c.start, '>'), c.want)
        << c.html;
  }
  // All six ASCII white space characters are skipped, which leaves the index of the x.
  EXPECT_EQ(markdown::skipSpace(" \t\n\r\f\vx", 0), 6u);
  EXPECT_EQ(markdown::skipSpace("a  b", 1), 3u);
  // A start beyond the end of the text comes back unchanged.
  EXPECT_EQ(markdown::skipSpace("a ", 5), 5u);
}

TEST(HtmlInlineTags, RawHtmlTagFilters) {
  struct Case {
    int flags;
    std::string tag;
    bool written;
  };
  // The link, image and style filters use the same matching as findHtmlTagPos: under
  // RenderSkipLinks a tag with attributes and abbr are dropped, while the bare opening and closing
  // a tags are written. RenderSkipHtml drops even a plain b tag.
  const std::vector<Case> cases = {
      {markdown::RenderSkipLinks, "<a href=\"x\">", false},
      {markdown::RenderSkipLinks, "< a href=\"x\">", false},
      {markdown::RenderSkipLinks, "<abbr title=\"t\">", false},
      {markdown::RenderSkipLinks, "<b>", true},
      {markdown::RenderSkipLinks, "<a>", true},
      {markdown::RenderSkipLinks, "</a>", true},
      {markdown::RenderSkipLinks, "<img src=\"x\">", true},
      {markdown::RenderSkipImages, "<img src=\"x\">", false},
      {markdown::RenderSkipImages, "<a href=\"x\">", true},
      {markdown::RenderSkipStyle, "<style type=\"t\">", false},
      {markdown::RenderSkipStyle, "<style>", true},
      {markdown::RenderSkipHtml, "<b>", false},
      {kDriverFlags, "<script src=\"x\">", true},
  };
  for (const Case& c : cases) {
    Html r(c.flags, "", "", {});
    // The leading x shows that a dropped tag leaves earlier output untouched.
    Buffer out = "x";
    r.RawHtmlTag(out, c.tag);
    EXPECT_EQ(out, c.written ? "x" + c.tag : "x") << c.tag;
  }
}

TEST(HtmlInlineText, NormalText) {
  struct Case {
    int flags;
    std::string in, want;
  };
  // Flags 0 only escape, so dashes, fractions and dots stay as typed; the driver flags also curl
  // the double quotes.
  const std::vector<Case> cases = {
      {0, "Tom & \"Jerry\"", "Tom &amp; &quot;Jerry&quot;"},
      {0, "<it's> -- 1/2...", "&lt;it's&gt; -- 1/2..."},
      {kDriverFlags, "Tom & \"Jerry\"", "Tom &amp; &ldquo;Jerry&rdquo;"},
      {kDriverFlags, "a <b> c", "a &lt;b&gt; c"},
      {kDriverFlags, "", ""},
  };
  for (const Case& c : cases) {
    Html r(c.flags, "", "", {});
    Buffer out;
    r.NormalText(out, c.in);
    EXPECT_EQ(out, c.want) << c.in;
  }
}

TEST(HtmlInlineText, TailBytesAreWrittenLast) {
  // The parser cuts these bytes back off the buffer, so each run must end
  // with them exactly as given.
  const std::vector<std::string> tails = {"!", "   ", "^", "http", "a!^ Z"};
  // Each tail is tried with plain escaping and with two sets of typographic flags.
  for (int flags : {0, kDriverFlags, 0xF000}) {
    Html r(flags, "", "", {});
    for (const std::string& tail : tails) {
      Buffer out;
      // The quotes and dashes give the typographic flags something to replace before the tail.
      r.NormalText(out, "x \"q\" -- " + tail);
      // Without this check a shorter output would make the unsigned subtraction below wrap, and
      // substr would throw.
      ASSERT_GE(out.size(), tail.size());
      EXPECT_EQ(out.substr(out.size() - tail.size()), tail)
          << tail << " flags " << flags;
    }
  }
}

}  // namespace
