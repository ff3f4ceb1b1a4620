// Prepared HTML: trusted parts written as they stand, untrusted ones read as
// any HTML, one tag stack across both, and the switch to plain HTML; in
// every case the bytes Policy::Sanitize gives for the plain HTML.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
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
using sanitizer::PreparedUntrustedWriter;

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

// Tags of every length, searched in one block or a byte value at a time,
// and raw-text elements named in any letter case: whether they run on, and
// the bytes of the plain HTML when they do not.
TEST(PreparedHtml, TagsOfAnyLengthRunOnOnlyWhenTheirTokenDoes) {
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  std::string attributes;
  for (int i = 0; i < 100; ++i) attributes += " b";
  const struct {
    std::string html;
    bool runsOn;
  } cases[] = {
      {"<a" + attributes + ">", false},
      {"<a" + attributes + " c=\"x\">", false},
      {"<a" + attributes + " c='>'>", false},
      {"</style" + attributes + ">", false},
      {"<Scripts" + attributes + ">", false},
      {"<xmpp>", false},
      {"<a" + attributes, true},
      {"<a" + attributes + " c='>", true},
      {"<TEXTAREA" + attributes + ">", true},
      {"<Style" + attributes + "/>", true},
      {"<TextArea>", true},
      {"<Xmp x=1>", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.runsOn, sanitizer::PreparedUntrustedRunsOn(c.html)) << c.html;
    std::string prepared;
    AppendPreparedUntrusted(prepared, c.html);
    AppendPreparedText(prepared, "after");
    const std::optional<std::string> out = FinishPreparedHtml(policy, prepared, false);
    if (c.runsOn) {
      EXPECT_FALSE(out.has_value()) << c.html;
    } else {
      EXPECT_EQ(policy.Sanitize(c.html + "after"), out) << c.html;
    }
  }
}

// Each of `pieces` marked on its own.
std::string marked(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) AppendPreparedUntrusted(out, piece);
  return out;
}

// The writer joins a piece to the one before it only when the two stand
// side by side in their input and the buffer still ends with the first;
// the reader gives the same bytes for a joined run as for its pieces.
TEST(PreparedUntrustedWriter, JoinsOnlyPiecesThatNothingSeparates) {
  const std::string input = "<b><i><u> <s>";
  const std::string_view b = std::string_view(input).substr(0, 3);
  const std::string_view i = std::string_view(input).substr(3, 3);
  const std::string_view u = std::string_view(input).substr(6, 3);
  const std::string_view s = std::string_view(input).substr(10, 3);
  const struct {
    const char* name;
    std::function<void(PreparedUntrustedWriter&, std::string&, std::string&)> write;
    std::string expected;
  } cases[] = {
      {"side by side in the input",
       [&](PreparedUntrustedWriter& w, std::string& out, std::string&) {
         w.append(out, b);
         w.append(out, i);
         w.append(out, u);
       },
       marked({"<b><i><u>"})},
      {"apart in the input",
       [&](PreparedUntrustedWriter& w, std::string& out, std::string&) {
         w.append(out, u);
         w.append(out, s);
       },
       marked({"<u>", "<s>"})},
      {"text written between",
       [&](PreparedUntrustedWriter& w, std::string& out, std::string&) {
         w.append(out, b);
         AppendPreparedText(out, "x");
         w.append(out, i);
       },
       marked({"<b>"}) + "x" + marked({"<i>"})},
      {"a piece written to another buffer between",
       [&](PreparedUntrustedWriter& w, std::string& out, std::string& other) {
         w.append(out, b);
         w.append(other, i);
         w.append(out, u);
       },
       marked({"<b>", "<u>"})},
      {"the buffer cut and written again to the same size",
       [&](PreparedUntrustedWriter& w, std::string& out, std::string&) {
         w.append(out, b);
         out.assign(out.size(), 'x');
         w.append(out, i);
       },
       std::string(sanitizer::kUntrustedMarkSize + 3, 'x') + marked({"<i>"})},
      {"the buffer cut back to the piece's end",
       [&](PreparedUntrustedWriter& w, std::string& out, std::string&) {
         w.append(out, b);
         const size_t end = out.size();
         AppendPreparedText(out, "  ");
         out.resize(end);
         w.append(out, i);
       },
       marked({"<b><i>"})},
  };
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  for (const auto& c : cases) {
    PreparedUntrustedWriter writer;
    std::string out;
    std::string other;
    c.write(writer, out, other);
    EXPECT_EQ(c.expected, out) << c.name;
  }
  EXPECT_EQ(FinishPreparedHtml(policy, marked({"<b>", "<i>", "<u>"}), false),
            FinishPreparedHtml(policy, marked({"<b><i><u>"}), false));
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
