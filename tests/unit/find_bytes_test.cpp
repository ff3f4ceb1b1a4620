// Finding the next byte of a set: the block-wise searches agree with a plain
// loop wherever the byte stands relative to the 16-byte blocks, the halves of
// a short text and the end.
#include "text/find_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

size_t plainFind(std::string_view s, size_t from, std::string_view set) {
  for (size_t i = from; i < s.size(); ++i) {
    if (set.find(s[i]) != std::string_view::npos) return i;
  }
  return s.size();
}

TEST(FindBytes, AgreesWithAPlainLoopAtEveryPlace) {
  // Every length up to three blocks, every start, the wanted byte at every
  // place, alone or after an earlier one; a byte with the high bit set
  // stands beside it so that signed comparisons would show.
  for (size_t length = 0; length <= 48; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      std::string s(length, 'x');
      if (at < length) s[at] = '<';
      if (at + 1 < length) s[at + 1] = '\xBC';
      for (size_t from = 0; from <= length; ++from) {
        ASSERT_EQ((plainFind(s, from, "<&")),
                  (simd::findFirstOf<'<', '&'>(s, from)))
            << "length " << length << " at " << at << " from " << from;
        ASSERT_EQ((plainFind(s, from, "\xBC")),
                  (simd::findFirstOf<0xBC>(s, from)))
            << "length " << length << " at " << at << " from " << from;
        ASSERT_EQ((plainFind(s, from, "<&")),
                  (simd::findFirstOfInShort<'<', '&'>(s, from)))
            << "length " << length << " at " << at << " from " << from;
        ASSERT_EQ((plainFind(s, from, "\xBC")),
                  (simd::findFirstOfInShort<0xBC>(s, from)))
            << "length " << length << " at " << at << " from " << from;
      }
    }
  }
}

TEST(FindBytes, RangeHoldsItsEndsAndNothingElse) {
  using digits = simd::byteSet<'1', '9', '&'>;
  // Every byte value, alone among ordinary bytes, in a block and in a tail.
  for (int b = 0; b < 256; ++b) {
    const bool member = (b >= '1' && b <= '9') || b == '&';
    for (size_t length : {5u, 16u, 37u}) {
      std::string s(length, 'x');
      s[length - 2] = static_cast<char>(b);
      EXPECT_EQ(member ? length - 2 : length, digits::find(s, 0))
          << "byte " << b << " length " << length;
      EXPECT_EQ(member, digits::contains(static_cast<unsigned char>(b)));
    }
  }
}

TEST(FindBytes, FindsEachByteOfTheSet) {
  const std::string s = std::string(20, 'a') + "\r" + std::string(20, 'a') + "\n" +
                        std::string(3, 'a') + std::string(1, '\0');
  EXPECT_EQ(20u, simd::findLineBreak(s, 0));
  EXPECT_EQ(41u, simd::findLineBreak(s, 21));
  EXPECT_EQ(s.size(), simd::findLineBreak(s, 42));
  EXPECT_EQ(45u, (simd::findFirstOf<'\0'>(s, 0)));
  EXPECT_EQ(s.size(), (simd::findFirstOf<'b', 'c'>(s, 0)));
}

}  // namespace
