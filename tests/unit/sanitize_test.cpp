// The sanitizing engine: token loop, skip flags, attribute filtering, URL
// checks, link marking and the fixed token forms.
#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "sanitizer/helpers.h"
#include "sanitizer/policy.h"

namespace {

using sanitizer::NewPolicy;
using sanitizer::Policy;

struct Case {
  std::string input;
  std::string expected;
};

void expectSanitized(const Policy& p, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(p.Sanitize(c.input), c.expected) << c.input;
    EXPECT_EQ(p.SanitizeBytes(c.input), c.expected) << c.input;
  }
}

// b, p and a with href; http, https, mailto and relative URLs; nofollow on
// links; the default sets.
Policy linkPolicy() {
  Policy p = NewPolicy();
  p.AllowElements({"b", "p"});
  p.AllowAttrs({"href"}).OnElements({"a"});
  p.AllowURLSchemes({"http", "https", "mailto"});
  p.AllowRelativeURLs(true);
  p.RequireNoFollowOnLinks(true);
  return p;
}

TEST(SanitizeEntry, BlankInputComesBackUnchanged) {
  expectSanitized(linkPolicy(), {
      {"", ""},
      {"  \n \n", "  \n \n"},
      {" \r\n", " \r\n"},
      {"\t\v\f\r", "\t\v\f\r"},
      // U+0085, U+00A0, U+2003, U+2028, U+3000 are white space too.
      {"\xC2\x85\xC2\xA0\xE2\x80\x83\xE2\x80\xA8\xE3\x80\x80\r",
       "\xC2\x85\xC2\xA0\xE2\x80\x83\xE2\x80\xA8\xE3\x80\x80\r"},
      // Anything else goes through the token loop, which folds the CR.
      {" \r\nx", " \nx"},
      {" ' ", " &#39; "},
      {"\xE2\x80\x8B\r", "\xE2\x80\x8B\n"},  // U+200B is no white space
      {"\xE1\xA0\x8E\r", "\xE1\xA0\x8E\n"},  // nor is U+180E
      {"\xFF\r", "\xFF\n"},                  // nor an invalid byte
      {"\xC2\r", "\xC2\n"},                  // nor a cut-off sequence
  });
}

TEST(SanitizeEntry, ReaderHasNoBlankTest) {
  const Policy p = linkPolicy();
  std::istringstream blank("\r");
  EXPECT_EQ(p.SanitizeReader(blank), "\n");
  std::istringstream html("<p onclick=\"x\">a &amp; b</p>");
  EXPECT_EQ(p.SanitizeReader(html), "<p>a &amp; b</p>");
}

// Yields its bytes, then fails instead of reporting the end.
class FailingReader : public std::streambuf {
 public:
  explicit FailingReader(std::string data) : data_(std::move(data)) {
    setg(data_.data(), data_.data(), data_.data() + data_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("read error"); }

 private:
  std::string data_;
};

TEST(SanitizeEntry, ReadErrorGivesEmptyResult) {
  FailingReader reader("<p>some text that was read</p>");
  std::istream in(&reader);
  EXPECT_EQ(linkPolicy().SanitizeReader(in), "");
}

TEST(SanitizeLoop, ElementsAndText) {
  expectSanitized(linkPolicy(), {
      {"<script>alert(1)</script>after", "after"},
      {"<b onclick=\"x()\">bold</b>", "<b>bold</b>"},
      {"<P>x</P>", "<p>x</p>"},
      // What is left open is closed; end tags that close nothing go.
      {"<p>x", "<p>x</p>"},
      {"</p>x</b>", "x"},
      {"<div><i>x</i></div>", "x"},
      // A browser ignores the slash of an element with content: it is
      // closed at once.
      {"<b/>x", "<b/></b>x"},
      {"<script/>x", "x"},
      // Content-skipping elements drop their text but not allowed tags.
      {"<object><b>x</b></object>y", "<b></b>y"},
      {"<!-- note -->x", "x"},
      {"<!DOCTYPE html>x", "x"},
  });
  Policy p = linkPolicy();
  p.AllowDocType(true);
  EXPECT_EQ(p.Sanitize("<!DOCTYPE html>x"), "<!DOCTYPE html>x");
}

TEST(SanitizeLoop, DroppedElementSkipsOnlyItsOwnEndTag) {
  Policy p = linkPolicy();
  p.AllowAttrs({"src"}).OnElements({"img"});
  expectSanitized(p, {
      {"<p><a>x</a>y</p>", "<p>xy</p>"},
      {"<p><a>x</p>", "<p>x</p>"},
      {"<p><a><b>x</b>y</a>z</p>", "<p><b>x</b>yz</p>"},
      {"<a>x<script>y</script>z<b>w</b>", "xz<b>w</b>"},
      {"<p><a href=\"ftp://x/\">t</a> u</p>", "<p>t u</p>"},
      // Nested elements of the same name: each end tag ends its own one.
      {"<a>1<a href=\"/k\">2</a>3</a>4",
       "1<a href=\"/k\" rel=\"nofollow\">2</a>34"},
      {"<a href=\"/k\">1<a>2</a>3</a>4",
       "<a href=\"/k\" rel=\"nofollow\">123</a>4"},
      // An end tag that also ends a dropped element inside the element it
      // closes leaves no skip behind.
      {"<b><a>x</b>y</a>", "<b>x</b>y"},
      // Elements without content skip nothing.
      {"<p><a href=\"ftp://x/\"/>y</p>", "<p>y</p>"},
      {"<p>x<img src=\"javascript:y\">z</p><p>w</p>", "<p>xz</p><p>w</p>"},
      {"<p>x<img>z</p>", "<p>xz</p>"},
  });
}

TEST(SanitizeWriter, FixedTokenForms) {
  Policy p = linkPolicy();
  p.AllowElements({"br"});
  expectSanitized(p, {
      {"a<br />b<br>c<br/>", "a<br/>b<br>c<br/>"},
      {"\"it's\" &deg;", "&#34;it&#39;s&#34; \xC2\xB0"},
      {"&lt;&gt;&amp; AT&T &#13;", "&lt;&gt;&amp; AT&amp;T &#13;"},
      {"&quot;&#39;&nbsp;&ldquo;", "&#34;&#39;\xC2\xA0\xE2\x80\x9C"},
      {"<a href='/x?a=1&amp;b=\"2\"'>t</a>",
       "<a href=\"/x?a=1&amp;b=&#34;2&#34;\" rel=\"nofollow\">t</a>"},
      {"<a href=/x>t</a>", "<a href=\"/x\" rel=\"nofollow\">t</a>"},
  });
}

TEST(SanitizeUrls, AcceptedAndRejected) {
  expectSanitized(linkPolicy(), {
      {"<a href=\"http://example.com/\">x</a>",
       "<a href=\"http://example.com/\" rel=\"nofollow\">x</a>"},
      {"<a href=\"some/path\">x</a>",
       "<a href=\"some/path\" rel=\"nofollow\">x</a>"},
      {"<a href=\"MAILTO:me@example.com\">x</a>",
       "<a href=\"mailto:me@example.com\" rel=\"nofollow\">x</a>"},
      {"<a href=\"HTTPS://h/%7e(1)#caf&#233;\">x</a>",
       "<a href=\"https://h/~%281%29#caf%C3%A9\" rel=\"nofollow\">x</a>"},
      {"<a href=\"ftp://example.com/\">x</a>", "x"},
      {"<a href=\"javascript:alert(1)\">x</a>", "x"},
      {"<a href=\"/a b\">x</a>", "x"},
      {"<a href=\"/a\tb\">x</a>", "x"},
      {"<a href=\"/a&#9;b\">x</a>", "x"},
      {"<a href=\"/a&#10;b\">x</a>", "x"},
      {"<a href=\"\">x</a>", "x"},
      {"<a href=\"?\">x</a>", "x"},
      {"<a href=\"/a%zz\">x</a>", "x"},
      {"<a href=\":x\">x</a>", "x"},
      // Each repetition is judged on its own.
      {"<a href=\"/a\" href=\"ftp://b/\" href=\"/c\">t</a>",
       "<a href=\"/a\" href=\"/c\" rel=\"nofollow\">t</a>"},
  });
}

TEST(SanitizeUrls, RelativeURLsNeedTheirSwitch) {
  Policy p = NewPolicy();
  p.AllowAttrs({"href"}).OnElements({"a"});
  p.AllowURLSchemes({"http"});
  EXPECT_EQ(p.Sanitize("<a href=\"/x\">t</a><a href=\"http://h\">u</a>"),
            "t<a href=\"http://h\">u</a>");
}

TEST(SanitizeUrls, UnparsedWhenNotRequired) {
  Policy p = NewPolicy();
  p.AllowAttrs({"href"}).OnElements({"a"});
  p.AllowAttrs({"cite"}).OnElements({"q"});
  EXPECT_EQ(p.Sanitize("<a href=\"javascript:x( 1 )\">t</a>"),
            "<a href=\"javascript:x( 1 )\">t</a>");
  EXPECT_EQ(p.Sanitize("<q cite=\"a b\">t</q>"), "<q cite=\"a b\">t</q>");
}

TEST(SanitizeAttrs, ElementRuleThenGlobalRule) {
  Policy p = linkPolicy();
  p.AllowAttrs({"title"}).Matching(sanitizer::Integer()).OnElements({"p"});
  p.AllowAttrs({"title"}).Globally();
  p.AllowAttrs({"dir"}).Matching(sanitizer::Integer()).OnElements({"p"});
  p.AllowAttrs({"dir"}).Matching(sanitizer::Direction()).Globally();
  expectSanitized(p, {
      {"<p title=\"12\">x</p>", "<p title=\"12\">x</p>"},
      {"<p title=\"words\">x</p>", "<p title=\"words\">x</p>"},
      {"<p dir=\"7\">x</p>", "<p dir=\"7\">x</p>"},
      {"<p dir=\"rtl\">x</p>", "<p dir=\"rtl\">x</p>"},
      {"<p dir=\"up\">x</p>", "<p>x</p>"},
      {"<p dir=\"up\" title=\"t\" dir=\"ltr\">x</p>",
       "<p title=\"t\" dir=\"ltr\">x</p>"},
      // A global attribute keeps a link element without a URL, unmarked.
      {"<a title=\"t\" href=\"ftp://x/\">x</a>", "<a title=\"t\">x</a>"},
  });
}

TEST(SanitizeLinks, ExistingRelIsExtended) {
  Policy p = linkPolicy();
  p.AllowAttrs({"rel"}).OnElements({"a"});
  expectSanitized(p, {
      {"<a href=\"/x\" rel=\"external\">t</a>",
       "<a href=\"/x\" rel=\"external nofollow\">t</a>"},
      {"<a rel=\"nofollowing\" href=\"/x\">t</a>",
       "<a rel=\"nofollowing\" href=\"/x\">t</a>"},
      {"<a href=\"/x\" rel=\"NOFOLLOW\">t</a>",
       "<a href=\"/x\" rel=\"NOFOLLOW nofollow\">t</a>"},
      {"<a href=\"/x\" rel=\"\">t</a>",
       "<a href=\"/x\" rel=\" nofollow\">t</a>"},
      // Without an href nothing is marked.
      {"<a rel=\"external\">t</a>", "<a rel=\"external\">t</a>"},
  });
}

TEST(SanitizeLinks, TargetBlankOnFullyQualifiedLinks) {
  Policy p = linkPolicy();
  p.AddTargetBlankToFullyQualifiedLinks(true);
  p.AllowAttrs({"target"}).OnElements({"a"});
  p.AllowAttrs({"href", "rel", "target"}).OnElements({"area"});
  expectSanitized(p, {
      {"<a href=\"//example.com/x\">t</a>",
       "<a href=\"//example.com/x\" rel=\"nofollow\" target=\"_blank\">t</a>"},
      {"<a href=\"/x\">t</a>", "<a href=\"/x\" rel=\"nofollow\">t</a>"},
      {"<a href=\"http://h/\" target=\"_self\">t</a>",
       "<a href=\"http://h/\" target=\"_blank\" rel=\"nofollow\">t</a>"},
      {"<a target=\"x_blanky\" href=\"http://h/\">t</a>",
       "<a target=\"x_blanky\" href=\"http://h/\" rel=\"nofollow\">t</a>"},
      {"<a href=\"/x\" target=\"_self\">t</a>",
       "<a href=\"/x\" target=\"_self\" rel=\"nofollow\">t</a>"},
      // Only a gets a target.
      {"<area href=\"http://h/\" target=\"_self\">",
       "<area href=\"http://h/\" target=\"_self\" rel=\"nofollow\">"},
  });
}

TEST(SanitizeLinks, NoFollowOnlyOnFullyQualifiedLinks) {
  Policy p = NewPolicy();
  p.AllowAttrs({"href"}).OnElements({"a"});
  p.AllowURLSchemes({"http"});
  p.AllowRelativeURLs(true);
  p.RequireNoFollowOnFullyQualifiedLinks(true);
  expectSanitized(p, {
      {"<a href=\"http://h/\">t</a>",
       "<a href=\"http://h/\" rel=\"nofollow\">t</a>"},
      {"<a href=\"/x\">t</a>", "<a href=\"/x\">t</a>"},
      {"<a href=\"http:///x\">t</a>", "<a href=\"http:///x\">t</a>"},
  });
}

}  // namespace
