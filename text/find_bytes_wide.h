// Finding the next byte of a small fixed set thirty-two bytes at a time, on
// processors with AVX2.
//
// byteSet (find_bytes.h) compares a block with each byte of its set in turn,
// so its cost grows with the set: a set of ten costs some twenty
// instructions per sixteen bytes. Here each byte's low and high four bits
// each pick a mask from a sixteen-entry table, and a byte is in the set when
// the two masks share a bit: eight instructions per thirty-two bytes,
// whatever the set. The processor is asked once whether it has AVX2; without
// it, and for texts shorter than a block, the search is byteSet's, with the
// same results.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "text/find_bytes.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define QM_FIND_BYTES_AVX2 1
#endif

namespace simd {

#if defined(QM_FIND_BYTES_AVX2)
// Whether the processor runs AVX2 instructions; asked once.
inline bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

// The listed bytes, whose high four bits may take at most eight values.
template <unsigned char... Listed>
struct wideByteSet {
  using narrow = byteSet<1, 0, Listed...>;

  static constexpr bool contains(unsigned char c) {
    return narrow::contains(c);
  }

  // Bit of each value of the high four bits in the masks; 0 for none.
  static constexpr std::array<unsigned char, 16> kHighBits = [] {
    std::array<unsigned char, 16> bits{};
    int next = 0;
    for (unsigned char c : {Listed...}) {
      if (bits[c >> 4] == 0) bits[c >> 4] = static_cast<unsigned char>(1 << next++);
    }
    return bits;
  }();
  static_assert(((kHighBits[Listed >> 4] != 0) && ...),
                "at most eight values of the high four bits");

  // For each value of the low four bits, the bits of the high values that
  // complete it to a listed byte.
  static constexpr std::array<unsigned char, 16> kLowBits = [] {
    std::array<unsigned char, 16> bits{};
    for (unsigned char c : {Listed...}) bits[c & 15] |= kHighBits[c >> 4];
    return bits;
  }();

#if defined(QM_FIND_BYTES_AVX2)
  // Bit k set when byte k of the 32 at `p` is in the set.
  __attribute__((target("avx2"))) static unsigned matches(const char* p) {
    const __m256i low = _mm256_broadcastsi128_si256(_mm_loadu_si128(
        reinterpret_cast<const __m128i*>(kLowBits.data())));
    const __m256i high = _mm256_broadcastsi128_si256(_mm_loadu_si128(
        reinterpret_cast<const __m128i*>(kHighBits.data())));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i block =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i lows =
        _mm256_shuffle_epi8(low, _mm256_and_si256(block, nibble));
    const __m256i highs = _mm256_shuffle_epi8(
        high, _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble));
    const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(lows, highs),
                                           _mm256_setzero_si256());
    return ~static_cast<unsigned>(_mm256_movemask_epi8(none));
  }

  __attribute__((target("avx2"))) static size_t findWide(std::string_view s,
                                                         size_t from) {
    const char* p = s.data();
    const size_t n = s.size();
    size_t i = from;
    while (i + 32 <= n) {
      const unsigned mask = matches(p + i);
      if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
      i += 32;
    }
    if (i < n) {
      // The last block overlaps bytes already tested; drop their bits.
      const unsigned mask = matches(p + n - 32) >> (i - (n - 32));
      return mask != 0 ? i + static_cast<size_t>(__builtin_ctz(mask)) : n;
    }
    return n;
  }
#endif

  // Index of the first byte of `s` at or after `from` that is in the set;
  // s.size() when there is none.
  static size_t find(std::string_view s, size_t from) {
#if defined(QM_FIND_BYTES_AVX2)
    if (s.size() >= 32 && from < s.size() && hasAvx2()) {
      return findWide(s, from);
    }
#endif
    return narrow::find(s, from);
  }
};

}  // namespace simd
