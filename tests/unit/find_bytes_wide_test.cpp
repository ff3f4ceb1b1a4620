// The nibble-table search agrees with the byte-wise set and with a plain
// loop wherever the byte stands relative to the 32-byte blocks and the end,
// for sets whose bytes share high or low four bits.
#include "text/find_bytes_wide.h"

#include <gtest/gtest.h>

#include <string>

namespace {

size_t plainFind(std::string_view s, size_t from, std::string_view set) {
  for (size_t i = from; i < s.size(); ++i) {
    if (set.find(s[i]) != std::string_view::npos) return i;
  }
  return s.size();
}

// Bytes next to the set's ones: same high or low bits, or above 0x7F.
constexpr std::string_view kNeighbours = "x\x0b)+9;=Z]^a\x7f\x8a\xbc\xfe";

TEST(FindBytesWide, AgreesWithAPlainLoopAtEveryPlace) {
  using triggers =
      simd::wideByteSet<'*', '_', '~', '`', '\n', '[', '<', '\\', '&', ':'>;
  const std::string_view set = "*_~`\n[<\\&:";
  // Fillers and wanted bytes take turns, so that every place meets several
  // of each; membership of every byte value is the next test's.
  for (size_t length = 0; length <= 100; ++length) {
    for (size_t at = 0; at <= length; ++at) {
      const char filler = kNeighbours[(length + at) % kNeighbours.size()];
      std::string s(length, filler);
      if (at < length) s[at] = set[(length * 7 + at) % set.size()];
      for (size_t from = 0; from <= length; ++from) {
        ASSERT_EQ(plainFind(s, from, set), triggers::find(s, from))
            << "length " << length << " at " << at << " from " << from;
      }
    }
  }
}

TEST(FindBytesWide, MembershipIsTheListedBytes) {
  using set = simd::wideByteSet<'\n', 0xe2, 'A', 'a', 'q'>;
  for (int c = 0; c < 256; ++c) {
    const bool listed =
        c == '\n' || c == 0xe2 || c == 'A' || c == 'a' || c == 'q';
    std::string s(40, 'z');
    s[33] = static_cast<char>(c);
    EXPECT_EQ(set::contains(static_cast<unsigned char>(c)), listed) << c;
    EXPECT_EQ(set::find(s, 0), listed ? 33u : 40u) << c;
  }
}

}  // namespace
