// The user-generated-content policy, its named patterns and the data-URI
// image check.
#include "sanitizer/policies.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <map>
#include <string>
#include <vector>

#include "sanitizer/balance.h"
#include "sanitizer/helpers.h"
#include "tests/unit/sanitize_case.h"

namespace {

using sanitizer::Pattern;
using sanitizer::Policy;
using sanitizer::UGCPolicy;

using sanitizer_test::Case;
using sanitizer_test::expectSanitized;

std::string patternText(const Pattern& pattern) {
  return pattern ? pattern->pattern() : "";
}

// Cells stand in a row of a table: outside one a browser ignores them, and
// so does the sanitizer.
std::string inRow(const std::string& cells) {
  return "<table><tr>" + cells + "</tr></table>";
}

// The element with the text "t" in it (a column group holds no text), in
// the markup a browser keeps it in: table parts inside a table, items inside
// a list. An element without content stands alone, or in its column group.
std::string sample(const std::string& name, const std::string& attrs) {
  if (name == "col") {
    return "<table><colgroup><col" + attrs + "></colgroup></table>";
  }
  if (sanitizer::isVoidElement(name)) return "<" + name + attrs + ">";
  const std::string content = name == "colgroup" ? "" : "t";
  const std::string element =
      "<" + name + attrs + ">" + content + "</" + name + ">";
  if (name == "td" || name == "th") return inRow(element);
  if (name == "tr" || name == "tbody" || name == "thead" || name == "tfoot" ||
      name == "caption" || name == "colgroup") {
    return "<table>" + element + "</table>";
  }
  if (name == "li") return "<ul>" + element + "</ul>";
  if (name == "dd" || name == "dt") return "<dl>" + element + "</dl>";
  return element;
}

TEST(UGCPolicy, FlagsSchemesAndGlobalAttributes) {
  const Policy p = UGCPolicy();
  EXPECT_TRUE(p.requireParseableURLs());
  EXPECT_TRUE(p.allowRelativeURLs());
  EXPECT_TRUE(p.requireNoFollow());
  EXPECT_FALSE(p.allowDocType());
  EXPECT_FALSE(p.requireNoFollowFullyQualifiedLinks());
  EXPECT_FALSE(p.addTargetBlankToFullyQualifiedLinks());

  EXPECT_EQ(p.allowURLSchemes().size(), 3u);
  for (const char* scheme : {"mailto", "http", "https"}) {
    ASSERT_TRUE(p.allowURLSchemes().contains(scheme)) << scheme;
    EXPECT_FALSE(static_cast<bool>(p.allowURLSchemes().at(scheme))) << scheme;
  }

  const std::map<std::string, std::string> globals = {
      {"dir", "(?i)^(rtl|ltr)$"},
      {"lang", "[a-zA-Z]{2,20}"},
      {"id", R"([a-zA-Z0-9\:\-_\.]+)"},
      {"title", R"(^[\p{L}\p{N}\s\-_',\[\]!\./\\\(\)]*$)"},
  };
  EXPECT_EQ(p.globalAttrs().size(), globals.size());
  for (const auto& [attr, text] : globals) {
    ASSERT_TRUE(p.globalAttrs().contains(attr)) << attr;
    EXPECT_EQ(patternText(p.globalAttrs().at(attr).regexp), text) << attr;
  }
  // Named patterns are shared, not copied.
  EXPECT_EQ(p.globalAttrs().at("dir").regexp, sanitizer::Direction());
  EXPECT_EQ(p.globalAttrs().at("title").regexp, sanitizer::Paragraph());
  EXPECT_EQ(p.elsAndAttrs().size(), 71u);
}

TEST(UGCPolicy, ElementsWithOnlyGlobalRules) {
  const Policy p = UGCPolicy();
  for (const char* name :
       {"abbr", "acronym", "article", "aside", "b",      "br",     "caption",
        "cite", "code",    "dd",      "dfn",   "div",    "dl",     "dt",
        "em",   "figcaption", "figure", "h1",  "h2",     "h3",     "h4",
        "h5",   "h6",      "hgroup",  "hr",    "i",      "mark",   "p",
        "pre",  "rp",      "rt",      "ruby",  "s",      "samp",   "section",
        "small", "span",   "strike",  "strong", "sub",   "summary", "sup",
        "tt",   "u",       "var",     "wbr"}) {
    const std::string tag = name;
    ASSERT_TRUE(p.elsAndAttrs().contains(tag)) << tag;
    EXPECT_TRUE(p.elsAndAttrs().at(tag).empty()) << tag;
    EXPECT_EQ(p.Sanitize(sample(tag, " onclick=\"x()\" dir=\"RTL\"")),
              sample(tag, " dir=\"RTL\""));
    EXPECT_EQ(p.Sanitize(sample(tag, "")), sample(tag, ""));
  }
}

TEST(UGCPolicy, ElementsWithTheirOwnRules) {
  const std::string paragraph = sanitizer::Paragraph()->pattern();
  const std::string tokens = sanitizer::SpaceSeparatedTokens()->pattern();
  const std::string cellAlign = sanitizer::CellAlign()->pattern();
  const std::string cellVAlign = sanitizer::CellVerticalAlign()->pattern();
  const std::string size = sanitizer::NumberOrPercent()->pattern();
  const std::string integer = sanitizer::Integer()->pattern();
  const std::string number = sanitizer::Number()->pattern();
  const std::string date = sanitizer::ISO8601()->pattern();
  const std::string listType = sanitizer::ListType()->pattern();
  const std::string direction = sanitizer::Direction()->pattern();
  const std::map<std::string, std::string> col = {
      {"align", cellAlign}, {"height", size},       {"width", size},
      {"span", integer},    {"valign", cellVAlign}};
  const std::map<std::string, std::string> edit = {{"cite", paragraph},
                                                   {"datetime", date}};
  const std::map<std::string, std::string> rowGroup = {{"align", cellAlign},
                                                       {"valign", cellVAlign}};
  const std::map<std::string, std::string> cell = {
      {"abbr", paragraph},
      {"align", cellAlign},
      {"colspan", integer},
      {"rowspan", integer},
      {"headers", tokens},
      {"height", size},
      {"width", size},
      {"scope", "(?i)(?:row|col)(?:group)?"},
      {"valign", cellVAlign},
      {"nowrap", "(?i)|nowrap"}};
  struct Element {
    std::string name;
    std::map<std::string, std::string> rules;  // attribute -> pattern text
    bool writtenWithoutAttrs;
  };
  const std::vector<Element> elements = {
      {"a", {{"href", ""}}, false},
      {"area",
       {{"alt", paragraph},
        {"coords", "^([0-9]+,){2}(,[0-9]+)*$"},
        {"href", ""},
        {"rel", tokens},
        {"shape", "(?i)^default|circle|rect|poly$"}},
       false},
      {"bdi", {{"dir", direction}}, true},
      {"bdo", {{"dir", direction}}, false},
      {"blockquote", {{"cite", ""}}, true},
      {"col", col, true},
      {"colgroup", col, true},
      {"del", edit, true},
      {"ins", edit, true},
      {"details", {{"open", "(?i)^|open$"}}, true},
      {"img",
       {{"align", sanitizer::ImageAlign()->pattern()},
        {"alt", paragraph},
        {"height", size},
        {"width", size},
        {"src", ""}},
       false},
      {"li", {{"type", listType}, {"value", integer}}, true},
      {"meter",
       {{"value", number},
        {"min", number},
        {"max", number},
        {"low", number},
        {"high", number},
        {"optimum", number}},
       false},
      {"ol", {{"type", listType}}, true},
      {"ul", {{"type", listType}}, true},
      {"progress", {{"value", number}, {"max", number}}, false},
      {"q", {{"cite", ""}}, true},
      {"table",
       {{"height", size}, {"width", size}, {"summary", paragraph}},
       true},
      {"tbody", rowGroup, true},
      {"tfoot", rowGroup, true},
      {"thead", rowGroup, true},
      {"tr", rowGroup, true},
      {"td", cell, true},
      {"th", cell, true},
      {"time", {{"datetime", date}}, true},
  };
  const Policy p = UGCPolicy();
  for (const Element& e : elements) {
    ASSERT_TRUE(p.elsAndAttrs().contains(e.name)) << e.name;
    const auto& rules = p.elsAndAttrs().at(e.name);
    EXPECT_EQ(rules.size(), e.rules.size()) << e.name;
    for (const auto& [attr, text] : e.rules) {
      ASSERT_TRUE(rules.contains(attr)) << e.name << " " << attr;
      EXPECT_EQ(patternText(rules.at(attr).regexp), text)
          << e.name << " " << attr;
    }
    const std::string bare = sample(e.name, "");
    const std::string text = sanitizer::isVoidElement(e.name) ? "" : "t";
    EXPECT_EQ(p.Sanitize(bare), e.writtenWithoutAttrs ? bare : text) << e.name;
  }
}

// The run patterns' values of ASCII (and values with an ASCII byte outside
// their class) are judged without compiling: always as the expression
// judges them. Single bytes, every pair of ASCII bytes and every ASCII
// byte beside characters the class takes, does not take, or cannot decode
// cover every such judgement of a run of one class.
TEST(UGCPolicy, RunPatternsJudgeAsTheirExpression) {
  const std::vector<std::string> others = {
      "\xC3\xA9", "\xE4\xB8\xAD", "\xD9\xA1", "\xE2\x82\xAC",
      "\xE2\x80\x83", "\xFF", "\xC3", ""};
  for (const Pattern* pattern :
       {&sanitizer::Paragraph(), &sanitizer::SpaceSeparatedTokens()}) {
    const re2::RE2 expression((*pattern)->pattern());
    ASSERT_TRUE(expression.ok());
    const auto expectSame = [&](const std::string& value) {
      ASSERT_EQ(sanitizer::MatchesPattern(*pattern, value),
                re2::RE2::PartialMatch(value, expression))
          << (*pattern)->pattern() << " on \"" << value << "\"";
    };
    expectSame("");
    for (int a = 0; a < 256; ++a) expectSame(std::string(1, static_cast<char>(a)));
    for (int a = 0; a < 128; ++a) {
      for (int b = 0; b < 128; ++b) {
        expectSame(std::string{static_cast<char>(a), static_cast<char>(b)});
      }
      const std::string byte(1, static_cast<char>(a));
      for (const std::string& other : others) {
        expectSame(byte + other);
        expectSame(other + byte);
        expectSame("ab " + other + byte + "cd");
      }
    }
  }
}

TEST(UGCPolicy, NamedPatterns) {
  struct PatternCase {
    const Pattern& pattern;
    std::string value;
    bool matches;
  };
  using namespace sanitizer;
  const std::vector<PatternCase> cases = {
      {CellAlign(), "center", true},
      {CellAlign(), "LEFT", true},
      {CellAlign(), "Justify", true},
      {CellAlign(), "char", true},
      {CellAlign(), "top", false},
      {CellAlign(), "left ", false},
      {CellAlign(), "", false},
      {CellVerticalAlign(), "baseline", true},
      {CellVerticalAlign(), "TOP", true},
      {CellVerticalAlign(), "center", false},
      {Direction(), "rtl", true},
      {Direction(), "LTR", true},
      {Direction(), "auto", false},
      {Direction(), "rtl\n", false},
      {ImageAlign(), "texttop", true},
      {ImageAlign(), "AbsMiddle", true},
      {ImageAlign(), "center", false},
      {Integer(), "0", true},
      {Integer(), "123", true},
      {Integer(), "", false},
      {Integer(), "-1", false},
      {Integer(), "1.5", false},
      {Integer(), "\xD9\xA1", false},  // ARABIC-INDIC DIGIT ONE
      {ISO8601(), "2024", true},
      {ISO8601(), "2024-01", true},
      {ISO8601(), "2024-01-31", true},
      {ISO8601(), "2024-01-31T12:30", true},
      {ISO8601(), "2024-01-31 12:30:45", true},
      {ISO8601(), "2024-01-31T12:30:45.123456Z", true},
      {ISO8601(), "2024-01-31T12:30:45+01:00", true},
      {ISO8601(), "2024-01-31T12:30:45x5Z", true},
      {ISO8601(), "2024-01-31T12", false},
      {ISO8601(), "2024-01-31T12:30:45:00", true},  // ":00" as a fraction
      {ISO8601(), "2024-01-31T12:30:45:00:00", false},
      {ISO8601(), "2024-01-31T12:30:45.1234567", false},
      {ISO8601(), "24-01", false},
      {ISO8601(), "2024-1-1", false},
      {ListType(), "circle", true},
      {ListType(), "DISC", true},
      {ListType(), "square", true},
      {ListType(), "a", true},
      {ListType(), "A", true},
      {ListType(), "I", true},
      {ListType(), "1", true},
      {ListType(), "2", false},
      {ListType(), "b", false},
      {SpaceSeparatedTokens(), "foo bar-baz_1", true},
      {SpaceSeparatedTokens(), "\xC3\xA9 \xC3\xB1 \xD9\xA1", true},
      {SpaceSeparatedTokens(), "\t", true},
      {SpaceSeparatedTokens(), "", false},
      {SpaceSeparatedTokens(), "a.b", false},
      {SpaceSeparatedTokens(), "a\vb", false},
      {Number(), "1", true},
      {Number(), "-1.5", true},
      {Number(), "+.5", true},
      {Number(), "1e10", true},
      {Number(), "2.5E-3", true},
      {Number(), "1.", false},
      {Number(), "e5", false},
      {Number(), "1e", false},
      {Number(), "--1", false},
      {Number(), "", false},
      {NumberOrPercent(), "50", true},
      {NumberOrPercent(), "50%", true},
      {NumberOrPercent(), "%", false},
      {NumberOrPercent(), "50%%", false},
      {NumberOrPercent(), "5.5", false},
      {Paragraph(), "", true},
      {Paragraph(), "Hello, world.", true},
      {Paragraph(), "it's [a] (test)! a/b \\ c_d-e", true},
      {Paragraph(), "\xC3\x9Cn\xC3\xAF \xD9\xA1\xD9\xA2", true},
      {Paragraph(), "a:b", false},
      {Paragraph(), "why?", false},
      {Paragraph(), "say \"hi\"", false},
      {Paragraph(), "a&b", false},
      {Paragraph(), "#1", false},
      {Paragraph(), "a;b", false},
      {dataURIImagePrefix(), "image/png;base64,xyz", true},
      {dataURIImagePrefix(), "image/webp;base64,", true},
      {dataURIImagePrefix(), "IMAGE/png;base64,", false},
      {dataURIImagePrefix(), "image/svg+xml;base64,", false},
      {dataURIImagePrefix(), "x image/png;base64,", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(c.pattern->PartialMatch(c.value), c.matches)
        << c.pattern->pattern() << " on \"" << c.value << "\"";
  }
}

TEST(UGCPolicy, InlinePatterns) {
  expectSanitized(UGCPolicy(), {
      // lang: two ASCII letters together anywhere.
      {"<p lang=\"en\">t</p>", "<p lang=\"en\">t</p>"},
      {"<p lang=\"x 12 en-US\">t</p>", "<p lang=\"x 12 en-US\">t</p>"},
      {"<p lang=\"e\">t</p>", "<p>t</p>"},
      {"<p lang=\"e1\">t</p>", "<p>t</p>"},
      // id: one letter, digit, ':', '-', '_' or '.' anywhere.
      {"<p id=\"a:b-c_d.e\">t</p>", "<p id=\"a:b-c_d.e\">t</p>"},
      {"<p id=\"!a!\">t</p>", "<p id=\"!a!\">t</p>"},
      {"<p id=\"!!\">t</p>", "<p>t</p>"},
      // Empty alternatives match every value.
      {"<details open=\"\">t</details>", "<details open=\"\">t</details>"},
      {"<details open=\"no way\">t</details>",
       "<details open=\"no way\">t</details>"},
      {inRow("<td nowrap=\"sometimes\">t</td>"),
       inRow("<td nowrap=\"sometimes\">t</td>")},
      {inRow("<th nowrap>t</th>"), inRow("<th nowrap=\"\">t</th>")},
      // scope: row or col anywhere, any case.
      {inRow("<td scope=\"row\">t</td>"), inRow("<td scope=\"row\">t</td>")},
      {inRow("<th scope=\"COLGROUP\">t</th>"),
       inRow("<th scope=\"COLGROUP\">t</th>")},
      {inRow("<th scope=\"xrowx\">t</th>"), inRow("<th scope=\"xrowx\">t</th>")},
      {inRow("<th scope=\"cell\">t</th>"), inRow("<th>t</th>")},
      // shape: starts with default, holds circle or rect, ends with poly.
      {"<area shape=\"default\">", "<area shape=\"default\">"},
      {"<area shape=\"defaultx\">", "<area shape=\"defaultx\">"},
      {"<area shape=\"a circle b\">", "<area shape=\"a circle b\">"},
      {"<area shape=\"RECT\">", "<area shape=\"RECT\">"},
      {"<area shape=\"xpoly\">", "<area shape=\"xpoly\">"},
      {"<area shape=\"polygon\" alt=\"x\">", "<area alt=\"x\">"},
      {"<area shape=\"xdefault\" alt=\"x\">", "<area alt=\"x\">"},
      // coords: two numbers each followed by a comma, then ",N" groups.
      {"<area coords=\"1,2,\">", "<area coords=\"1,2,\">"},
      {"<area coords=\"1,2,,3,4\">", "<area coords=\"1,2,,3,4\">"},
      {"<area coords=\"1,2,3\" alt=\"x\">", "<area alt=\"x\">"},
      {"<area coords=\"1,2\" alt=\"x\">", "<area alt=\"x\">"},
  });
}

TEST(UGCPolicy, DataURIImageCheck) {
  struct DataCase {
    std::string url;
    bool valid;
  };
  const std::vector<DataCase> cases = {
      {"data:image/png;base64,iVBORw0KGgo=", true},
      {"data:image/gif;base64,", true},
      {"data:image/jpeg;base64,QUJD", true},
      {"data:image/webp;base64,QUI=", true},
      {"data:image/png;base64,QQ==", true},
      {"data:image/png;base64,QU\r\nJD\n", true},
      {"data:image/png;base64,QUJD?", true},
      // Padding ends the data; what follows its second '=' is not read.
      {"data:image/png;base64,QQ==QU", true},
      {"data:image/png;base64,QUJ==*", true},
      {"data:image/png;base64,QQ==QUJD", false},
      {"data:image/png;base64,QQ=", false},
      {"data:image/png;base64,QQ=x", false},
      {"data:image/png;base64,QUJ=x", false},
      {"data:image/png;base64,Q===", false},
      {"data:image/png;base64,=QUJ", false},
      {"data:image/png;base64,QUJDQ", false},
      {"data:image/png;base64,QUJDQQ", false},
      {"data:image/png;base64,QU*D", false},
      {"data:image/png;base64,-_-_", false},
      {"data:image/png;base64,QUJD?x", false},
      {"data:image/png;base64,QUJD#x", false},
      {"data:image/svg+xml;base64,QUJD", false},
      {"data:text/html;base64,QUJD", false},
      {"data:image/png,QUJD", false},
      {"data:IMAGE/png;base64,QUJD", false},
  };
  for (const DataCase& c : cases) {
    std::optional<sanitizer::URL> url = sanitizer::ParseURL(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(sanitizer::validDataURIImage(*url), c.valid) << c.url;
  }
}

TEST(UGCPolicy, DataURIsOnlyWithTheBundle) {
  const std::string image = "<img src=\"data:image/png;base64,QUJD\" alt=\"A\">";
  EXPECT_EQ(UGCPolicy().Sanitize(image), "<img alt=\"A\">");
  Policy p = UGCPolicy();
  p.AllowDataURIImages();
  EXPECT_EQ(p.Sanitize(image), image);
  EXPECT_EQ(p.Sanitize("<img src=\"data:text/html;base64,QUJD\" alt=\"A\">"),
            "<img alt=\"A\">");
}

TEST(UGCPolicy, StylingBundleIsNotPartOfIt) {
  Policy p = UGCPolicy();
  EXPECT_EQ(p.Sanitize("<p class=\"note\">t</p>"), "<p>t</p>");
  p.AllowStyling();
  EXPECT_EQ(p.Sanitize("<p class=\"note big\">t</p><p class=\"a.b\">u</p>"),
            "<p class=\"note big\">t</p><p>u</p>");
}

TEST(UGCPolicy, Links) {
  expectSanitized(UGCPolicy(), {
      {"<a href=\"https://example.com/x\">t</a>",
       "<a href=\"https://example.com/x\" rel=\"nofollow\">t</a>"},
      {"<a href=\"/relative/path\">t</a>",
       "<a href=\"/relative/path\" rel=\"nofollow\">t</a>"},
      {"<a href=\"mailto:me@example.com\">t</a>",
       "<a href=\"mailto:me@example.com\" rel=\"nofollow\">t</a>"},
      {"<a href=\"HTTP://Example.com/%7Ea(b)\">t</a>",
       "<a href=\"http://Example.com/~a%28b%29\" rel=\"nofollow\">t</a>"},
      {"<p><a href=\"ftp://example.com/\">t</a> u</p>", "<p>t u</p>"},
      {"<p><a href=\"javascript:alert(1)\">t</a> u</p>", "<p>t u</p>"},
      {"<p><a href=\"/a b\">t</a> u</p>", "<p>t u</p>"},
      {"<a href=\"javascript%3Aalert(1)\">t</a>",
       "<a href=\"./javascript:alert%281%29\" rel=\"nofollow\">t</a>"},
      {"<a href=\"ftp://x/\" title=\"Hi there\">t</a>",
       "<a title=\"Hi there\">t</a>"},
      {"<a title=\"Hi\">t</a>", "<a title=\"Hi\">t</a>"},
      {"<a href=\"/x\" rel=\"external\" target=\"_self\">t</a>",
       "<a href=\"/x\" rel=\"nofollow\">t</a>"},
      {"<area href=\"/x\" rel=\"external\" alt=\"map\">",
       "<area href=\"/x\" rel=\"external nofollow\" alt=\"map\">"},
  });
}

TEST(UGCPolicy, AttributeValues) {
  expectSanitized(UGCPolicy(), {
      // title and alt follow the paragraph pattern.
      {"<p title=\"a:b\">t</p>", "<p>t</p>"},
      {"<p title=\"why?\">t</p>", "<p>t</p>"},
      {"<p title=\"say &quot;hi&quot;\">t</p>", "<p>t</p>"},
      {"<p title=\"a &amp; b\">t</p>", "<p>t</p>"},
      {"<p title=\"#1\">t</p>", "<p>t</p>"},
      {"<p title=\"Words, spaces and stops.\">t</p>",
       "<p title=\"Words, spaces and stops.\">t</p>"},
      {"<p title=\"it&#39;s\">t</p>", "<p title=\"it&#39;s\">t</p>"},
      {"<img alt=\"a:b\" src=\"/c.png\">", "<img src=\"/c.png\">"},
      {"<img alt=\"A cat, asleep.\" src=\"/c.png\">",
       "<img alt=\"A cat, asleep.\" src=\"/c.png\">"},
      // class and style never survive.
      {"<p class=\"x\" style=\"color:red\">t</p>", "<p>t</p>"},
      {"<span style=\"x\">t</span>", "<span>t</span>"},
      {"<a href=\"/x\" class=\"y\">t</a>",
       "<a href=\"/x\" rel=\"nofollow\">t</a>"},
      // Images keep what passes and go when nothing does.
      {"<img src=\"javascript:x()\" alt=\"A cat\">", "<img alt=\"A cat\">"},
      {"<img src=\"https://example.com/a.png\" width=\"50%\" align=\"middle\">",
       "<img src=\"https://example.com/a.png\" width=\"50%\" "
       "align=\"middle\">"},
      {"<img src=\"ftp://x/a.png\"/>t", "t"},
      {"<img src=\"ftp://x/a.png\" width=\"wide\">", ""},
      // Cells.
      {inRow("<td align=\"left\">t</td><th align=\"right\">u</th>"
             "<td align=\"center\">v</td>"),
       inRow("<td align=\"left\">t</td><th align=\"right\">u</th>"
             "<td align=\"center\">v</td>")},
      {inRow("<td align=\"top\">t</td><th align=\"top\">u</th>"),
       inRow("<td>t</td><th>u</th>")},
      {inRow("<td colspan=\"2\" rowspan=\"x\" headers=\"h1 h2\">t</td>"),
       inRow("<td colspan=\"2\" headers=\"h1 h2\">t</td>")},
      // Edits and quotations.
      {"<del cite=\"http://example.com/\">t</del>", "<del>t</del>"},
      {"<ins cite=\"just words\" datetime=\"2024-01-31\">t</ins>",
       "<ins cite=\"just words\" datetime=\"2024-01-31\">t</ins>"},
      {"<blockquote cite=\"HTTP://example.com/%7Ex\">t</blockquote>",
       "<blockquote cite=\"http://example.com/~x\">t</blockquote>"},
      {"<q cite=\"/a(1)\">t</q>", "<q cite=\"/a%281%29\">t</q>"},
      {"<q cite=\"ftp://x/\">t</q>", "<q>t</q>"},
      // Gauges and lists.
      {"<meter value=\"0.5\" max=\"x\">t</meter>",
       "<meter value=\"0.5\">t</meter>"},
      {"<progress max=\"x\">t</progress>u", "tu"},
      {"<ol type=\"I\"><li value=\"3\" type=\"x\">t</li></ol>",
       "<ol type=\"I\"><li value=\"3\">t</li></ol>"},
      {"<bdo dir=\"rtl\">t</bdo><bdi dir=\"up\">u</bdi>",
       "<bdo dir=\"rtl\">t</bdo><bdi>u</bdi>"},
      {"<time datetime=\"2024-01-31T12:30\">t</time>",
       "<time datetime=\"2024-01-31T12:30\">t</time>"},
  });
}

TEST(UGCPolicy, DroppedElements) {
  expectSanitized(UGCPolicy(), {
      {"<iframe>a</iframe>b", "b"},
      {"<object>a</object>b", "b"},
      {"<script>a()</script>b", "b"},
      {"<style>p{}</style>b", "b"},
      {"<title>a</title>b", "b"},
      {"<noscript>a</noscript>b", "b"},
      {"<textarea>a</textarea>b", "ab"},
      {"<button>a</button>b", "ab"},
      {"<form>a</form>b", "ab"},
      {"<input value=\"v\">a", "a"},
      {"<svg>a</svg><video>b</video>", "ab"},
  });
}

}  // namespace
