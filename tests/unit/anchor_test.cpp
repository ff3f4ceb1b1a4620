#include "anchor/anchor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct AnchorCase {
  std::string text;
  std::string expected;
};

TEST(AnchorCreate, KeepsLettersAndNumbersLowerCasedJoinedByOneDash) {
  const std::vector<AnchorCase> cases = {
      {"Hello, *World*!", "hello-world"},
      {"Tea & Biscuits 2.0", "tea-biscuits-2-0"},
      {"\xC3\x9Cn\xC3\xAF" "code \xC3\x87" "a", "\xC3\xBCn\xC3\xAF" "code-\xC3\xA7" "a"},
      {"", ""},
      {"  -- !! --  ", ""},
      {"--a--", "a"},
      {"a_b-c  d", "a-b-c-d"},
      // Greek capitals, CJK ideographs (Lo), superscript two (No), the Roman
      // numeral twelve (Nl, lower-cased to its small form).
      {"\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3"},
      {"\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC-\xE8\xAA\x9E"},
      {"x\xC2\xB2", "x\xC2\xB2"},
      {"\xE2\x85\xAB", "\xE2\x85\xBB"},
      // Simple mapping: capital I with dot above becomes a plain 'i'.
      {"\xC4\xB0x", "ix"},
      // A symbol is a separator (U+00A9 copyright sign).
      {"a\xC2\xA9" "b", "a-b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(anchor::Create(c.text), c.expected);
  }
}

TEST(AnchorCreate, InvalidUtf8IsAReplacementCharacterAndSoASeparator) {
  const std::vector<AnchorCase> cases = {
      {"a\xFF" "b", "a-b"},
      {"\xFF" "a\xFF", "a"},
      {"a\xE2\x82" "b", "a-b"},         // truncated three-byte sequence
      {"\xC0\xAF" "a", "a"},            // overlong encoding of '/'
      {"a\xED\xA0\x80" "b", "a-b"},     // encoded surrogate
      {"\xFF\xFE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(anchor::Create(c.text), c.expected);
  }
}

}  // namespace
