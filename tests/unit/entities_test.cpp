/*
 * Checks the decoding of HTML character references at three levels: looking up an exact name,
 * finding the longest name at the start of a text, and appending the decoded reference to an
 * output string. Input starts after the "&", and lengths count input bytes, including a ";" that
 * was used. A length of 0 means that nothing matched, and the caller's text then stands as it is.
 */
#include "sanitizer/entities.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sanitizer {
namespace {

// With and without ";" are separate names, so "amp;" gives 4 and "amp" gives 3.
TEST(EntitiesTable, ExactNames) {
  struct Case {
    std::string_view name;
    size_t length;
    std::string_view decoded;
    bool semicolon;
  };
  const std::vector<Case> cases = {
      {"amp;", 4, "&", true},
      {"amp", 3, "&", false},
      {"AElig", 5, "\xC3\x86", false},
      {"notin;", 6, "\xE2\x88\x89", true},
      {"notin", 0, "", false},     // allowed only with its ';'
      {"Amp;", 0, "", false},      // names are case-sensitive
      {"", 0, "", false},
      {"NotNestedGreaterGreater;", 24, "\xE2\xAA\xA2\xCC\xB8", true},  // two code points
      {"zwnj;", 5, "\xE2\x80\x8C", true},
  };
  for (const Case& c : cases) {
    const NamedReference r = findNamedReference(c.name);
    EXPECT_EQ(r.length, c.length) << c.name;
    EXPECT_EQ(r.decoded, c.decoded) << c.name;
    EXPECT_EQ(r.semicolon, c.semicolon) << c.name;
  }
}

TEST(EntitiesTable, EveryNameOfTheTableAndNoOther) {
  struct Entry {
    std::string_view name;
    std::string_view decoded;
  };
  // The included rows become the initialisers of this array, so each must list the name first and
  // its decoded bytes second.
  static constexpr Entry kAll[] = {
#include "sanitizer/entities_table.inc"
  };
  std::set<std::string_view> names;
  for (const Entry& e : kAll) names.insert(e.name);
  for (const Entry& e : kAll) {
    const NamedReference r = findNamedReference(e.name);
    EXPECT_EQ(r.length, e.name.size()) << e.name;
    EXPECT_EQ(r.decoded, e.decoded) << e.name;
    EXPECT_EQ(r.semicolon, e.name.back() == ';') << e.name;
    // Near misses: one byte less, one more, the last one changed.
    for (const std::string& miss :
         {std::string(e.name.substr(0, e.name.size() - 1)),
          std::string(e.name) + "x",
          std::string(e.name.substr(0, e.name.size() - 1)) + "#"}) {
      // A near miss can itself be a name: "amp;" less its last byte is "amp".
      if (names.count(miss)) continue;
      EXPECT_EQ(findNamedReference(miss).length, 0u) << miss;
    }
  }
}

// When the longer name fails, the search falls back: "notin" lacks its ";" and so yields "not", 3
// bytes. A surplus ";" after a full name is left alone.
TEST(EntitiesTable, LongestPrefix) {
  struct Case {
    std::string_view text;
    size_t length;
    std::string_view decoded;
  };
  const std::vector<Case> cases = {
      {"notit;", 3, "\xC2\xAC"},
      {"notin;x", 6, "\xE2\x88\x89"},
      {"notin", 3, "\xC2\xAC"},
      {"amp;amp;", 4, "&"},
      {"ampere", 3, "&"},
      {"AACUTE;", 0, ""},
      {"xyz", 0, ""},
      {"n", 0, ""},
      {"", 0, ""},
      {"CounterClockwiseContourIntegral;;", 32, "\xE2\x88\xB3"},
      {"CounterClockwiseContourIntegralX", 0, ""},
  };
  for (const Case& c : cases) {
    const NamedReference r = longestNamedReference(c.text);
    EXPECT_EQ(r.length, c.length) << c.text;
    EXPECT_EQ(r.decoded, c.decoded) << c.text;
  }
}

// In an attribute, a name without ";" is refused before a letter or "=", but accepted before "&"
// or at the end. Numeric references need at least one digit, and the ";" may be missing: "#x26-"
// uses 4 bytes and leaves the "-". A surrogate such as DBFF becomes U+FFFD, and 150 maps to
// U+2013.
TEST(EntitiesDecode, TextAndAttributeRules) {
  struct Case {
    std::string_view text;  // after the '&'
    ReferenceContext context;
    size_t used;
    std::string_view out;
  };
  constexpr auto kText = ReferenceContext::Text;
  constexpr auto kAttr = ReferenceContext::Attribute;
  const std::vector<Case> cases = {
      {"amp;x", kText, 4, "&"},
      {"ampx", kText, 3, "&"},
      {"ampx", kAttr, 0, ""},
      {"amp=", kText, 3, "&"},
      {"amp=", kAttr, 0, ""},
      {"amp;=", kAttr, 4, "&"},
      {"amp&", kAttr, 3, "&"},
      {"amp", kAttr, 3, "&"},
      {"notit;", kText, 3, "\xC2\xAC"},
      {"notit;", kAttr, 0, ""},
      {"bogus;", kText, 0, ""},
      {" ", kText, 0, ""},
      {"", kText, 0, ""},
      {"#", kText, 0, ""},
      {"#x", kAttr, 0, ""},
      {"#38;", kAttr, 4, "&"},
      {"#x26-", kText, 4, "&"},
      {"#150;", kText, 5, "\xE2\x80\x93"},
      {"#x1F600;", kText, 8, "\xF0\x9F\x98\x80"},
      {"#xDBFF;", kText, 7, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // The marker shows that decoding appends to existing output, and adds nothing when it returns
    // 0.
    std::string out = "^";
    EXPECT_EQ(appendCharacterReference(c.text, c.context, out), c.used)
        << c.text;
    EXPECT_EQ(out, std::string("^").append(c.out)) << c.text;
  }
}

}  // namespace
}  // namespace sanitizer
