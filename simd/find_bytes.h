// Finding the next byte of a small fixed set, sixteen bytes at a time.
//
// Text is mostly long runs of ordinary bytes between the few that matter to
// a scanner (line breaks, bytes to escape, trigger bytes). Testing a byte at
// a time costs several instructions per byte; comparing a 16-byte block with
// every byte of the set at once costs a fraction of one. Shared by the
// Markdown engine and the sanitizer; on a target without SSE2 it falls back
// to a plain loop with the same results.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace simd {

template <unsigned char... Set>
constexpr bool inSet(unsigned char c) {
  return ((c == Set) || ...);
}

#if defined(__SSE2__)
// Bit k set when byte k of `block` is one of `Set`.
template <unsigned char... Set>
inline unsigned matches(__m128i block) {
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(
        hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Set))))),
   ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// Index of the first byte of `s` at or after `from` that is one of `Set`;
// s.size() when there is none.
template <unsigned char... Set>
inline size_t findFirstOf(std::string_view s, size_t from) {
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = from;
#if defined(__SSE2__)
  if (n >= 16) {
    while (i + 16 <= n) {
      const unsigned mask = matches<Set...>(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
      if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
      i += 16;
    }
    if (i < n) {
      // The last block overlaps bytes already tested; drop their bits.
      const unsigned mask =
          matches<Set...>(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16))) >>
          (i - (n - 16));
      return mask != 0 ? i + static_cast<size_t>(__builtin_ctz(mask)) : n;
    }
    return n;
  }
#endif
  for (; i < n; ++i) {
    if (inSet<Set...>(static_cast<unsigned char>(p[i]))) return i;
  }
  return n;
}

// Index of the first line feed or carriage return at or after `from`, or
// s.size().
inline size_t findLineBreak(std::string_view s, size_t from) {
  return findFirstOf<'\n', '\r'>(s, from);
}

}  // namespace simd
