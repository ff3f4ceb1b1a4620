// One character of UTF-8, decoded strictly: for the bindings, which convert
// the library's UTF-8 to their languages' strings and must know where the
// bytes are not UTF-8, to hand those to the language's own decoder.
#pragma once

#include <cstddef>

namespace unicode {

// What DecodeUtf8Character gives for bytes that are not UTF-8.
inline constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The character whose UTF-8 form starts at `p`, before `end`, with its
// length in bytes in `length`; or kNotUtf8 for bytes that are not UTF-8 (a
// stray or cut sequence, an overlong form, a surrogate, a character past
// U+10FFFF).
inline char32_t DecodeUtf8Character(const unsigned char* p,
                                    const unsigned char* end, int& length) {
  const unsigned c = *p;
  if (c < 0x80) {
    length = 1;
    return c;
  }
  char32_t cp;
  char32_t least;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, cp = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, cp = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, cp = c & 0x07, least = 0x10000;
  } else {
    return kNotUtf8;
  }
  if (end - p < length) return kNotUtf8;
  for (int k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) return kNotUtf8;
    cp = (cp << 6) | (p[k] & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return kNotUtf8;
  }
  return cp;
}

}  // namespace unicode
