// Policy model and builder: defaults, flags and the overwrite rules.
#include "sanitizer/policy.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sanitizer/helpers.h"

namespace {

using sanitizer::NewPolicy;
using sanitizer::Pattern;
using sanitizer::Policy;
using sanitizer::URL;

// A policy's tables are read through const references: only the builder
// operations change them.
template <class Read>
constexpr bool readOnly = std::is_const_v<std::remove_reference_t<Read>>;
// The getters are called on a non-const Policy, where a non-const overload would be picked if
// there were one. A getter that returned a mutable reference, or a non-const copy, would stop the
// build here.
static_assert(readOnly<decltype(std::declval<Policy&>().elsAndAttrs())>);
static_assert(readOnly<decltype(std::declval<Policy&>().globalAttrs())>);
static_assert(readOnly<decltype(std::declval<Policy&>().allowURLSchemes())>);
static_assert(
    readOnly<decltype(std::declval<Policy&>().setOfElementsWithoutAttrs())>);
static_assert(
    readOnly<decltype(std::declval<Policy&>().setOfElementsToSkipContent())>);
static_assert(readOnly<decltype(std::declval<Policy&>().relOnLinks())>);
static_assert(
    readOnly<decltype(std::declval<Policy&>().relOnFullyQualifiedLinks())>);
static_assert(readOnly<decltype(std::declval<Policy&>().idPrefix())>);
static_assert(readOnly<decltype(std::declval<Policy&>().rewriteURL())>);
// A flag returned by value is not const, so readOnly would be false for it; what matters is that
// callers get no reference to write through.
static_assert(!std::is_lvalue_reference_v<
              decltype(std::declval<Policy&>().requireNoFollow())>);

TEST(PolicyDefaults, NewPolicyHoldsOnlyTheDefaultSets) {
  Policy p = NewPolicy();
  EXPECT_TRUE(p.initialized());
  EXPECT_FALSE(p.allowDocType());
  EXPECT_FALSE(p.requireNoFollow());
  EXPECT_FALSE(p.requireNoFollowFullyQualifiedLinks());
  EXPECT_FALSE(p.addTargetBlankToFullyQualifiedLinks());
  EXPECT_FALSE(p.requireParseableURLs());
  EXPECT_FALSE(p.allowRelativeURLs());
  EXPECT_TRUE(p.elsAndAttrs().empty());
  EXPECT_TRUE(p.globalAttrs().empty());
  EXPECT_TRUE(p.allowURLSchemes().empty());

  const std::vector<std::string> withoutAttrs = {
      "abbr",   "acronym", "article",  "aside",      "audio",    "b",
      "bdi",    "blockquote", "body",  "br",         "button",   "canvas",
      "caption", "cite",   "code",     "col",        "colgroup", "datalist",
      "dd",     "del",     "details",  "dfn",        "div",      "dl",
      "dt",     "em",      "fieldset", "figcaption", "figure",   "footer",
      "h1",     "h2",      "h3",       "h4",         "h5",       "h6",
      "head",   "header",  "hgroup",   "hr",         "html",     "i",
      "ins",    "kbd",     "li",       "mark",       "nav",      "ol",
      "optgroup", "option", "p",       "pre",        "q",        "rp",
      "rt",     "ruby",    "s",        "samp",       "section",  "select",
      "small",  "span",    "strike",   "strong",     "style",    "sub",
      "summary", "sup",    "svg",      "table",      "tbody",    "td",
      "textarea", "tfoot", "th",       "thead",      "time",     "tr",
      "tt",     "u",       "ul",       "var",        "video",    "wbr"};
  // The size catches an extra name and the loop a missing one, so together they fix the set
  // exactly. A name added to the default set has to be added to the list and to this count.
  EXPECT_EQ(p.setOfElementsWithoutAttrs().size(), 84u);
  for (const std::string& name : withoutAttrs) {
    EXPECT_TRUE(p.setOfElementsWithoutAttrs().contains(name)) << name;
  }
  for (const char* absent : {"a", "area", "img", "bdo", "meter", "progress"}) {
    EXPECT_FALSE(p.setOfElementsWithoutAttrs().contains(absent)) << absent;
  }

  // The two default sets may overlap: style is in this one and in the one above.
  const std::vector<std::string> skipContent = {
      "frame",    "frameset", "iframe", "noembed", "noframes", "noscript",
      "nostyle",  "object",   "script", "style",   "title"};
  EXPECT_EQ(p.setOfElementsToSkipContent().size(), 11u);
  for (const std::string& name : skipContent) {
    EXPECT_TRUE(p.setOfElementsToSkipContent().contains(name)) << name;
  }
}

TEST(PolicyDefaults, FreshPolicyKeepsOnlyTextOutsideSkippedElements) {
  // No element is allowed yet, so <p> and <b> lose their tags but keep their text, although both
  // names are in the set of elements without attributes. The text x() goes as well, because script
  // is in the skip set.
  Policy p = NewPolicy();
  EXPECT_EQ(p.Sanitize("<p>one <b>two</b><script>x()</script> three</p>"),
            "one two three");
  // A policy never touched by the builder works as one with empty tables.
  Policy raw;
  // With no skip set, script is just another element that is not allowed: its tags go and its text
  // stays, which gives "onex()".
  EXPECT_FALSE(raw.initialized());
  EXPECT_EQ(raw.Sanitize("<p>one<script>x()</script></p>"), "onex()");
}

// Flag setters leave initialized() false. It turns true with the operations that work on the
// tables, even when they are given nothing to store.
TEST(PolicyDefaults, OnlyTableOperationsInitialise) {
  Policy flags;
  flags.AllowDocType(true).RequireParseableURLs(true).RequireNoFollowOnLinks(
      true);
  EXPECT_FALSE(flags.initialized());

  // AllowAttrs is enough by itself, before OnElements or Globally names a place for the rule.
  Policy attrs;
  attrs.AllowAttrs({"x"});
  EXPECT_TRUE(attrs.initialized());
  Policy elements;
  elements.AllowElements({});
  EXPECT_TRUE(elements.initialized());
  Policy schemes;
  schemes.AllowURLSchemes({});
  EXPECT_TRUE(schemes.initialized());
  Policy custom;
  custom.AllowURLSchemeWithCustomPolicy("x", nullptr);
  EXPECT_TRUE(custom.initialized());
  // The default sets are not brought by initialisation alone.
  EXPECT_TRUE(custom.setOfElementsWithoutAttrs().empty());
}

// OnElements enters an element only along with an attribute, so an empty list leaves x and y
// unknown, with or without a pattern. AllowElements differs: it enters a name with an empty rule
// set.
TEST(PolicyBuilder, EmptyAttributeListAddsNoElement) {
  Policy p = NewPolicy();
  p.AllowAttrs({}).OnElements({"x"});
  p.AllowAttrs({}).Matching(sanitizer::Integer()).OnElements({"y"});
  EXPECT_TRUE(p.elsAndAttrs().empty());
  EXPECT_EQ(p.Sanitize("<x>a</x>"), "a");
}

// AllowElements must not reset an element that already has rules: table keeps its summary
// attribute, while caption, new to the table, starts empty.
TEST(PolicyBuilder, AllowElementsKeepsExistingRules) {
  Policy p = NewPolicy();
  p.AllowAttrs({"summary"}).OnElements({"table"});
  p.AllowElements({"table", "caption"});
  // ASSERT ends the test here if the key is missing, before at() is asked for it.
  ASSERT_TRUE(p.elsAndAttrs().contains("table"));
  EXPECT_TRUE(p.elsAndAttrs().at("table").contains("summary"));
  EXPECT_TRUE(p.elsAndAttrs().at("caption").empty());
}

TEST(PolicyBuilder, NamesAreLowerCased) {
  Policy p = NewPolicy();
  p.AllowAttrs({"ALIGN", "VAlign"}).OnElements({"TD"});
  p.AllowAttrs({"TITLE"}).Globally();
  // Lower-casing reaches beyond ASCII: bytes C3 89 become C3 A9. The L ends the hex escape because
  // it is no hex digit; a letter from A to F in its place would be read as part of the escape.
  p.AllowElements({"SPAN", "\xC3\x89L"});  // "ÉL"
  ASSERT_TRUE(p.elsAndAttrs().contains("td"));
  EXPECT_FALSE(p.elsAndAttrs().contains("TD"));
  EXPECT_TRUE(p.elsAndAttrs().at("td").contains("align"));
  EXPECT_TRUE(p.elsAndAttrs().at("td").contains("valign"));
  EXPECT_TRUE(p.globalAttrs().contains("title"));
  EXPECT_TRUE(p.elsAndAttrs().contains("span"));
  EXPECT_TRUE(p.elsAndAttrs().contains("\xC3\xA9l"));  // "él"
  // A cell is written only inside a row of a table, as a browser keeps it.
  p.AllowElements({"Table", "TR"});
  EXPECT_EQ(p.Sanitize("<table><tr><td align=\"left\" valign=\"top\">x</td>"
                       "</tr></table>"),
            "<table><tr><td align=\"left\" valign=\"top\">x</td></tr></table>");
}

// Rules for the same element and attribute are not combined: the last call replaces the whole
// rule, pattern included. The order of calls therefore decides whether the result is looser or
// stricter.
TEST(PolicyBuilder, LaterRuleReplacesEarlierOne) {
  const Pattern& digits = sanitizer::Integer();

  Policy loosened = NewPolicy();
  loosened.AllowAttrs({"width"}).Matching(digits).OnElements({"p"});
  loosened.AllowAttrs({"width"}).OnElements({"p"});
  EXPECT_EQ(loosened.elsAndAttrs().at("p").at("width").regexp, nullptr);
  EXPECT_EQ(loosened.Sanitize("<p width=\"wide\">x</p>"),
            "<p width=\"wide\">x</p>");

  Policy tightened = NewPolicy();
  tightened.AllowAttrs({"width"}).OnElements({"p"});
  tightened.AllowAttrs({"width"}).Matching(digits).OnElements({"p"});
  EXPECT_EQ(tightened.elsAndAttrs().at("p").at("width").regexp, digits);
  // The value "wide" fails the digits pattern, so only the attribute is dropped. The <p> itself
  // stays, being allowed and in the default set of elements that may stand without attributes.
  EXPECT_EQ(tightened.Sanitize("<p width=\"wide\">x</p><p width=\"3\">y</p>"),
            "<p>x</p><p width=\"3\">y</p>");

  Policy global = NewPolicy();
  global.AllowAttrs({"dir"}).Matching(digits).Globally();
  global.AllowAttrs({"dir"}).Globally();
  EXPECT_EQ(global.globalAttrs().at("dir").regexp, nullptr);

  // Matching replaces the builder's pattern; nullptr clears it.
  Policy cleared = NewPolicy();
  cleared.AllowAttrs({"id"}).Matching(digits).Matching(nullptr).Globally();
  EXPECT_EQ(cleared.globalAttrs().at("id").regexp, nullptr);
}

// One attribute can have a rule in both tables at once. The later global call, which has no
// pattern, leaves the pattern stored for <p> in place.
TEST(PolicyBuilder, ElementAndGlobalRulesAreStoredApart) {
  Policy p = NewPolicy();
  p.AllowAttrs({"title"}).Matching(sanitizer::Integer()).OnElements({"p"});
  p.AllowAttrs({"title"}).Globally();
  EXPECT_NE(p.elsAndAttrs().at("p").at("title").regexp, nullptr);
  EXPECT_EQ(p.globalAttrs().at("title").regexp, nullptr);
}

TEST(PolicyBuilder, SchemesAreLowerCasedAndReplaceCallbacks) {
  Policy p = NewPolicy();
  p.AllowURLSchemeWithCustomPolicy("HTTP", [](const URL&) { return false; });
  ASSERT_TRUE(p.allowURLSchemes().contains("http"));
  EXPECT_TRUE(static_cast<bool>(p.allowURLSchemes().at("http")));
  p.AllowURLSchemes({"Http", "FTP"});
  // The scheme is still allowed, but the callback that refused every URL is gone.
  EXPECT_FALSE(static_cast<bool>(p.allowURLSchemes().at("http")));
  EXPECT_TRUE(p.allowURLSchemes().contains("ftp"));
  // Two entries, http and ftp: "HTTP" and "Http" fell on the same key.
  EXPECT_EQ(p.allowURLSchemes().size(), 2u);

  // Replacement works in this direction too: the entry for ftp, stored without a callback, now
  // gets one.
  p.AllowURLSchemeWithCustomPolicy("ftp", [](const URL& url) {
    return url.host == "ok";
  });
  p.AllowAttrs({"href"}).OnElements({"a"});
  // The callback refuses host "no", so the second link loses its href. As a is not in the set of
  // elements without attributes, the bare tag goes too and only its text b is left.
  EXPECT_EQ(p.Sanitize("<a href=\"ftp://ok/x\">a</a><a href=\"ftp://no/\">b</a>"),
            "<a href=\"ftp://ok/x\">a</a>b");
}

// Each of the four switches turns on the need for parseable URLs even when called with false.
// RequireParseableURLs(false) therefore holds only if it comes after them.
TEST(PolicyBuilder, LinkSwitchesTurnOnParseableURLs) {
  using Switch = Policy& (Policy::*)(bool);
  for (Switch turn : {&Policy::RequireNoFollowOnLinks,
                      &Policy::RequireNoFollowOnFullyQualifiedLinks,
                      &Policy::AddTargetBlankToFullyQualifiedLinks,
                      &Policy::AllowRelativeURLs}) {
    Policy p = NewPolicy();
    (p.*turn)(false);
    EXPECT_TRUE(p.requireParseableURLs());
    p.RequireParseableURLs(false);
    EXPECT_FALSE(p.requireParseableURLs());
  }
  // Allowing a scheme has the same side effect as the switches.
  Policy p = NewPolicy();
  p.AllowURLSchemes({"http"});
  EXPECT_TRUE(p.requireParseableURLs());

  Policy q = NewPolicy();
  q.RequireNoFollowOnLinks(true)
      .RequireNoFollowOnFullyQualifiedLinks(true)
      .AddTargetBlankToFullyQualifiedLinks(true)
      .AllowRelativeURLs(true)
      .AllowDocType(true);
  EXPECT_TRUE(q.requireNoFollow());
  EXPECT_TRUE(q.requireNoFollowFullyQualifiedLinks());
  EXPECT_TRUE(q.addTargetBlankToFullyQualifiedLinks());
  EXPECT_TRUE(q.allowRelativeURLs());
  EXPECT_TRUE(q.allowDocType());
  // The flags can be turned off again one by one; a later call overrides the earlier true.
  q.RequireNoFollowOnLinks(false).AllowRelativeURLs(false);
  EXPECT_FALSE(q.requireNoFollow());
  EXPECT_FALSE(q.allowRelativeURLs());
}

// The empty value, answered without a search, gets the expression's own
// answer, whether or not a search came first.
TEST(LazyPattern, EmptyValueGetsTheExpressionsAnswer) {
  // The list mixes both answers for the empty value: "^$", "^[a-z]*$", "a|" and "^" match it,
  // while "x", "^[a-z]+$" and "\\b" do not, since an empty text has no word boundary.
  for (const char* text : {"^$", "x", "^[a-z]+$", "^[a-z]*$", "a|", "\\b", "^"}) {
    const bool expected = re2::RE2::PartialMatch("", re2::RE2(text));
    for (const bool searchedFirst : {false, true}) {
      // A new pattern for each round, so that the round without a prior search really starts from
      // an unused one.
      const sanitizer::LazyPattern pattern(text);
      if (searchedFirst) {
        EXPECT_EQ(re2::RE2::PartialMatch("ab", re2::RE2(text)),
                  pattern.PartialMatch("ab"))
            << text;
      }
      EXPECT_EQ(expected, pattern.PartialMatch("")) << text;
    }
  }
}

TEST(PolicyBuilder, OperationsChainOnTheSamePolicy) {
  Policy p = NewPolicy();
  // Comparing addresses shows that the calls return the policy itself. With a copy, whatever is
  // chained after the first call would be lost to p.
  EXPECT_EQ(&p.AllowElements({"b"}), &p);
  EXPECT_EQ(&p.AllowAttrs({"x"}).OnElements({"b"}), &p);
  EXPECT_EQ(&p.AllowAttrs({"x"}).Globally(), &p);
  EXPECT_EQ(&p.AllowURLSchemes({"http"}), &p);
  EXPECT_EQ(&p.AllowDocType(true), &p);
}

}  // namespace
