/*
 * Converts between UTF-8 and UTF-16 in buffers the caller owns, allocating nothing and keeping no
 * state between calls. Both loops try a block of sixteen ASCII characters first and otherwise take
 * one character, then try the block again. Decoding gives up at the first malformed sequence,
 * leaving a partial result in the buffer, while encoding always runs to the end.
 */
#include "string_conversion.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorbel_node {

size_t Utf16OfUtf8(std::string_view text, char16_t* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  char16_t* w = out;
  while (p < end) {
#if defined(__SSE2__)
    if (end - p >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // A zero mask means no byte has its top bit set; interleaving with zero bytes then widens
      // each to a little-endian unit.
      if (_mm_movemask_epi8(block) == 0) {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(block, zero));
        p += 16;
        w += 16;
        continue;
      }
    }
#endif
    const unsigned c = *p;
    if (c < 0x80) {
      *w++ = static_cast<char16_t>(c);
      ++p;
      continue;
    }
    int length;
    uint32_t cp;
    uint32_t least;
    // 80..BF only continue a sequence, C0 and C1 could only begin overlong forms, and F5 upwards
    // would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, cp = c & 0x07, least = 0x10000;
    } else {
      return SIZE_MAX;
    }
    // Checked before the continuation bytes are read, so a cut-off sequence never reads past the
    // end.
    if (end - p < length) return SIZE_MAX;
    for (int k = 1; k < length; ++k) {
      if ((p[k] & 0xC0) != 0x80) return SIZE_MAX;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // `least` catches overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return SIZE_MAX;
    }
    // F0 9F 98 80 gives 0x1F600, less 0x10000 is 0xF600, written as D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      *w++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *w++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *w++ = static_cast<char16_t>(cp);
    }
    p += length;
  }
  return static_cast<size_t>(w - out);
}

size_t Utf8OfUtf16(const char16_t* units, size_t n, char* out) {
  char* w = out;
  size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (n - i >= 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
      const __m128i high = _mm_and_si128(_mm_or_si128(a, b),
                                         _mm_set1_epi16(static_cast<short>(0xFF80)));
      // Every unit must be below 0x80, so the pack below narrows without saturating.
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_packus_epi16(a, b));
        i += 16;
        w += 16;
        continue;
      }
    }
#endif
    uint32_t c = units[i++];
    if (c < 0x80) {
      *w++ = static_cast<char>(c);
      continue;
    }
    if (c < 0x800) {
      *w++ = static_cast<char>(0xC0 | (c >> 6));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      // `i` is already past the high surrogate, so `i < n` guards one that ends the text.
      if (c <= 0xDBFF && i < n && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
        *w++ = static_cast<char>(0xF0 | (c >> 18));
        *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (c & 0x3F));
        continue;
      }
      // The unit after it is not consumed: D800 0041 becomes EF BF BD, then 41.
      c = 0xFFFD;
    }
    *w++ = static_cast<char>(0xE0 | (c >> 12));
    *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return static_cast<size_t>(w - out);
}

}  // namespace quorbel_node
