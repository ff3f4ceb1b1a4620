// Finding the next byte of a small fixed set, sixteen bytes at a time.
//
// Text is mostly long runs of ordinary bytes between the few that matter to
// a scanner (line breaks, bytes to escape, trigger bytes). Testing a byte at
// a time costs several instructions per byte; comparing a 16-byte block with
// every byte of the set at once costs a fraction of one. Shared by the
// Markdown engine and the sanitizer; on a target without SSE2 it falls back
// to a plain loop with the same results.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simd {

// A set of bytes: the listed ones, and those from Lo to Hi when Lo <= Hi
// (an empty range by default). A range must lie within 0x01..0x7E.
template <unsigned char Lo, unsigned char Hi, unsigned char... Listed>
struct byteSet {
  static_assert(Lo > Hi || (Lo >= 0x01 && Hi <= 0x7E));

  static constexpr bool contains(unsigned char c) {
    return ((c == Listed) || ...) || (Lo <= Hi && c >= Lo && c <= Hi);
  }

  // contains() for every byte value: short texts and tails are tested a
  // byte at a time, at one look-up per byte whatever the size of the set.
  static constexpr std::array<bool, 256> kMembers = [] {
    std::array<bool, 256> members{};
    for (int c = 0; c < 256; ++c) members[c] = contains(static_cast<unsigned char>(c));
    return members;
  }();

#if defined(__SSE2__)
  // Bit k set when byte k of `block` is in the set.
  static unsigned matches(__m128i block) {
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(
                                    block, _mm_set1_epi8(static_cast<char>(Listed))))),
     ...);
    if constexpr (Lo <= Hi) {
      // Signed comparisons: bytes of 0x80 and above are negative and so
      // below any range of ASCII bytes.
      hits = _mm_or_si128(
          hits,
          _mm_and_si128(
              _mm_cmpgt_epi8(block, _mm_set1_epi8(static_cast<char>(Lo - 1))),
              _mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(Hi + 1)))));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  }
#endif

  // Index of the first byte of `s` at or after `from` that is in the set;
  // s.size() when there is none.
  static size_t find(std::string_view s, size_t from) {
    const char* p = s.data();
    const size_t n = s.size();
    size_t i = from;
#if defined(__SSE2__)
    if (n >= 16) {
      while (i + 16 <= n) {
        const unsigned mask =
            matches(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
        i += 16;
      }
      if (i < n) {
        // The last block overlaps bytes already tested; drop their bits.
        const unsigned mask =
            matches(_mm_loadu_si128(
                reinterpret_cast<const __m128i*>(p + n - 16))) >>
            (i - (n - 16));
        return mask != 0 ? i + static_cast<size_t>(__builtin_ctz(mask)) : n;
      }
      return n;
    }
#endif
    for (; i < n; ++i) {
      if (kMembers[static_cast<unsigned char>(p[i])]) return i;
    }
    return n;
  }

  // find() for texts that are mostly shorter than a block (a tag): eight
  // to fifteen bytes are tested as one block of their first eight and last
  // eight, which overlap, rather than a byte at a time.
  static size_t findInShort(std::string_view s, size_t from) {
#if defined(__SSE2__)
    const char* p = s.data();
    const size_t n = s.size();
    if (n >= 8 && n < 16 && from < n) {
      const unsigned mask = matches(_mm_unpacklo_epi64(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8))));
      // Bit k stands for byte k.
      const unsigned at = ((mask & 0xFFu) | ((mask >> 8) << (n - 8))) >> from;
      return at != 0 ? from + static_cast<size_t>(__builtin_ctz(at)) : n;
    }
#endif
    return find(s, from);
  }
};

// Index of the first byte of `s` at or after `from` that is one of `Set`;
// s.size() when there is none.
template <unsigned char... Set>
inline size_t findFirstOf(std::string_view s, size_t from) {
  return byteSet<1, 0, Set...>::find(s, from);
}

// findFirstOf for texts that are mostly shorter than sixteen bytes.
template <unsigned char... Set>
inline size_t findFirstOfInShort(std::string_view s, size_t from) {
  return byteSet<1, 0, Set...>::findInShort(s, from);
}

// Index of the first line feed or carriage return at or after `from`, or
// s.size().
inline size_t findLineBreak(std::string_view s, size_t from) {
  return findFirstOf<'\n', '\r'>(s, from);
}

}  // namespace simd
