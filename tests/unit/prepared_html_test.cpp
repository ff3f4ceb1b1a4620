// Prepared HTML: trusted parts written as they stand, untrusted ones read as
// any HTML, one tag stack across both, and the switch to plain HTML; in
// every case the bytes Policy::Sanitize gives for the plain HTML.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sanitizer/policies.h"
#include "sanitizer/prepared_html.h"

namespace {

using sanitizer::AppendPreparedSwitch;
using sanitizer::AppendPreparedText;
using sanitizer::AppendPreparedUntrusted;
using sanitizer::FinishPreparedHtml;
using sanitizer::PreparedTag;

// One part of a document: trusted text, a trusted tag of the policy's, or
// untrusted HTML; its plain form is what it stands for.
struct Part {
  enum Kind { Text, Start, End, Untrusted, Switch } kind;
  std::string_view bytes;
};

// The prepared form of `parts`, and the plain HTML they stand for.
struct Document {
  std::string prepared;
  std::string plain;
};

// Literal text as plain HTML holds it: '&', '<', '>' and '"' escaped.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

Document write(const sanitizer::Policy& policy, const std::vector<Part>& parts) {
  Document d;
  bool switched = false;
  for (const Part& part : parts) {
    switch (part.kind) {
      case Part::Text:
        if (switched) {
          d.prepared.append(escaped(part.bytes));
        } else {
          AppendPreparedText(d.prepared, part.bytes);
        }
        d.plain.append(escaped(part.bytes));
        break;
      case Part::Start:
        PreparedTag(policy, part.bytes, !switched).start(d.prepared);
        d.plain.append("<").append(part.bytes).append(">");
        break;
      case Part::End:
        PreparedTag(policy, part.bytes, !switched).end(d.prepared);
        d.plain.append("</").append(part.bytes).append(">");
        break;
      case Part::Untrusted:
        AppendPreparedUntrusted(d.prepared, part.bytes);
        d.plain.append(part.bytes);
        break;
      case Part::Switch:
        AppendPreparedSwitch(d.prepared);
        switched = true;
        break;
    }
  }
  return d;
}

struct Case {
  const char* name;
  std::vector<Part> parts;
  bool switched;
};

const Case kCases[] = {
    {"trusted tags and text", {{Part::Start, "p"}, {Part::Text, "a \"b\" 'c' <d> & e\r\n"}, {Part::End, "p"}}, false},
    {"an untrusted link around trusted text",
     {{Part::Untrusted, "<a href=\"javascript:alert(1)\" onclick=x>"}, {Part::Text, "t"}, {Part::End, "a"}},
     false},
    {"untrusted tags the tag stack closes",
     {{Part::Start, "em"}, {Part::Untrusted, "<strong>"}, {Part::Text, "x"}, {Part::End, "em"}, {Part::Text, "y"}},
     false},
    {"a nested link closes the outer one",
     {{Part::Untrusted, "<a href=\"/a\">"}, {Part::Untrusted, "<a href=\"/b\">"}, {Part::Text, "x"},
      {Part::End, "a"}, {Part::End, "a"}},
     false},
    {"untrusted text carries on into trusted text",
     {{Part::Untrusted, "<b>x &am"}, {Part::Text, "p; x"}, {Part::End, "b"}},
     false},
    {"a content-skipping element drops trusted text",
     {{Part::Untrusted, "<select>"}, {Part::Text, "gone"}, {Part::Start, "p"}, {Part::Untrusted, "</select>"},
      {Part::Text, "kept"}},
     false},
    {"a column group sees trusted text",
     {{Part::Untrusted, "<table><colgroup>"}, {Part::Text, " x "}, {Part::Untrusted, "<tr><td>"}, {Part::Text, "c"}},
     false},
    {"an unclosed comment after a switch",
     {{Part::Start, "p"}, {Part::Switch, ""}, {Part::Untrusted, "<!-- open"}, {Part::Text, "a \""},
      {Part::Start, "em"}, {Part::Text, "b --> c"}, {Part::End, "em"}},
     true},
    {"a raw-text element after a switch",
     {{Part::Text, "x"}, {Part::Switch, ""}, {Part::Untrusted, "<style>"}, {Part::Text, "<p> & 'q'"},
      {Part::Start, "p"}, {Part::Untrusted, "</style>"}, {Part::Text, "y"}},
     true},
};

TEST(PreparedHtml, GivesTheBytesOfThePlainHtml) {
  for (const auto& policy : {sanitizer::UGCPolicy(), sanitizer::UGCPolicy({"https"})}) {
    for (const Case& c : kCases) {
      const Document d = write(policy, c.parts);
      const std::optional<std::string> out = FinishPreparedHtml(policy, d.prepared, c.switched);
      ASSERT_TRUE(out.has_value()) << c.name;
      EXPECT_EQ(policy.Sanitize(d.plain), *out) << c.name << "\nplain: " << d.plain;
    }
  }
}

// Trusted text is copied as it stands: a writer's plain text gets through
// only when the writer says it switched.
TEST(PreparedHtml, TrustedTextIsCopiedUnlessTheWriterSwitched) {
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  const std::string plainText = "it's &quot;so&quot;";
  EXPECT_EQ(plainText, FinishPreparedHtml(policy, plainText, false));
  EXPECT_EQ(policy.Sanitize(plainText), FinishPreparedHtml(policy, plainText, true));
}

// Untrusted HTML that runs on into what follows it, without a switch
// before it, is left to the plain HTML.
TEST(PreparedHtml, UntrustedHtmlThatRunsOnWithoutASwitchIsRefused) {
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  for (const char* html : {"<!-- open", "<a href=\"x", "<a b='", "<style>", "<STYLE/>", "<textarea>a",
                           "<title x=1>", "x <", "<? x", "<3 not markup"}) {
    EXPECT_TRUE(sanitizer::PreparedUntrustedRunsOn(html)) << html;
    std::string prepared;
    AppendPreparedUntrusted(prepared, html);
    AppendPreparedText(prepared, "after");
    EXPECT_FALSE(FinishPreparedHtml(policy, prepared, false).has_value()) << html;
  }
  for (const char* html : {"<b>", "<!-- closed -->", "<style>p{}</style>", "<a href='x'>y", "<br/>", "</p>",
                           "</style>", "<a href=x>", "<stylex>", "<a title='>'>"}) {
    EXPECT_FALSE(sanitizer::PreparedUntrustedRunsOn(html)) << html;
  }
}

// Untrusted HTML may hold any byte, the marks' own included.
TEST(PreparedHtml, UntrustedHtmlMayHoldTheMarks) {
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  const std::string html("<b>\x01<\x01\x02<\x02</b>", 13);
  for (const bool switchFirst : {false, true}) {
    std::string prepared;
    if (switchFirst) AppendPreparedSwitch(prepared);
    AppendPreparedUntrusted(prepared, html);
    EXPECT_EQ(policy.Sanitize(html), FinishPreparedHtml(policy, prepared, switchFirst));
  }
}

}  // namespace
