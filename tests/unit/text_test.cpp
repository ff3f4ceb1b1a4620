// The shared ASCII and Unicode helpers.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "text/ascii.h"
#include "text/unicode.h"

namespace {

TEST(Ascii, CaseAndHexDigits) {
  EXPECT_EQ('a', ascii::lower('A'));
  EXPECT_EQ('z', ascii::lower('z'));
  // '[' comes right after 'Z' in ASCII, so it catches a range check that is one too wide.
  EXPECT_EQ('[', ascii::lower('['));
  EXPECT_EQ(0xC9, ascii::lower(static_cast<unsigned char>(0xC9)));
  EXPECT_TRUE(ascii::equalsIgnoringCase("MailTo:", "mailto:"));
  EXPECT_FALSE(ascii::equalsIgnoringCase("mailto", "mailto:"));
  // The second bytes differ by 0x20, just as ASCII cases do, yet they must not compare equal
  // because folding stops at ASCII.
  EXPECT_FALSE(ascii::equalsIgnoringCase("\xC3\x89", "\xC3\xA9"));
  EXPECT_EQ(0, ascii::hexValue('0'));
  EXPECT_EQ(10, ascii::hexValue('a'));
  EXPECT_EQ(15, ascii::hexValue('F'));
  EXPECT_EQ(-1, ascii::hexValue('g'));
  // 0xB0 is '0' with the high bit set, so dropping that bit would wrongly give 0.
  EXPECT_EQ(-1, ascii::hexValue(0xB0));
}

TEST(Unicode, WhiteSpaceProperty) {
  for (char32_t cp : {0x09u, 0x0Du, 0x20u, 0x85u, 0xA0u, 0x1680u, 0x2000u,
                      0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u}) {
    EXPECT_TRUE(unicode::isWhiteSpace(cp)) << std::hex << static_cast<unsigned>(cp);
  }
  // Several of these border on the accepted ranges: 0x08 and 0x0E enclose 0x09 to 0x0D, and 0x200B
  // follows 0x200A.
  for (char32_t cp : {0x00u, 0x08u, 0x0Eu, 0x1Cu, 0x41u, 0x200Bu, 0xFEFFu,
                      0x180Eu}) {
    EXPECT_FALSE(unicode::isWhiteSpace(cp)) << std::hex << static_cast<unsigned>(cp);
  }
}

TEST(Unicode, WhiteSpaceLength) {
  struct Case {
    std::string text;
    // Byte offset at which to look. The expected length is also in bytes, and 0 means that no
    // white space starts there.
    size_t at;
    size_t length;
  };
  for (const Case& c : std::initializer_list<Case>{
           {" x", 0, 1},
           {"\v", 0, 1},
           {"x", 0, 0},
           {"a\xC2\xA0", 1, 2},              // no-break space
           {"\xE3\x80\x80", 0, 3},           // ideographic space
           {"\xE2\x80\x8B", 0, 0},           // zero width space: not White_Space
           {"\xC2", 0, 0},                    // cut off
           {"\xA0", 0, 0},                    // a continuation byte alone
       }) {
    EXPECT_EQ(c.length, unicode::whiteSpaceLength(c.text, c.at)) << c.text;
  }
}

TEST(Unicode, LowerCase) {
  EXPECT_EQ("stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9 \xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82",
            unicode::lowerCase("STRA\xC3\x9F" "E \xC3\x89T\xC3\x89 \xCE\x9F\xCE\x94\xCE\x8C\xCF\x82",
                               unicode::InvalidByte::Keep));
  // A byte that starts no valid sequence: kept, or U+FFFD.
  EXPECT_EQ("a\xFF" "b", unicode::lowerCase("A\xFF" "B", unicode::InvalidByte::Keep));
  // One invalid byte becomes the three bytes of U+FFFD, so the result can be longer than the
  // input.
  EXPECT_EQ("a\xEF\xBF\xBD" "b",
            unicode::lowerCase("A\xFF" "B", unicode::InvalidByte::Replace));
  // The initial "x" shows that the function appends. The simple mapping gives a plain i with no
  // combining dot after it.
  std::string out = "x";
  unicode::appendLowerCase(out, U'\u0130');  // capital I with dot: simple mapping
  EXPECT_EQ("xi", out);
}

}  // namespace
