/*
 * Classifies white space and lower-cases UTF-8 text, taking ASCII bytes on a short path and
 * leaving decoding, categories and case mapping of other characters to utf8proc. The functions
 * keep no state, and both string readers treat a non-positive decode result as an invalid byte.
 */
#include "text/unicode.h"

#include <utf8proc.h>

#include "text/ascii.h"

namespace unicode {

bool isWhiteSpace(char32_t cp) {
  // Tab to carriage return and U+0085 are control characters by category, so the separator test
  // below would miss them.
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85) return true;
  if (cp < 0xA0) return false;
  const utf8proc_category_t category =
      utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return category == UTF8PROC_CATEGORY_ZS ||
         category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

void appendLowerCase(std::string& out, char32_t cp) {
  utf8proc_uint8_t encoded[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(
      utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)), encoded);
  out.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}

// `i` must be less than s.size(), since s[i] is read unchecked.
size_t whiteSpaceLength(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return isWhiteSpace(c) ? 1 : 0;
  utf8proc_int32_t cp = 0;
  const utf8proc_ssize_t n = utf8proc_iterate(
      reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
      static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  return (n > 0 && isWhiteSpace(static_cast<char32_t>(cp)))
             ? static_cast<size_t>(n)
             : 0;
}

std::string lowerCase(std::string_view s, InvalidByte invalid) {
  std::string out;
  // Only a first estimate: U+023A grows from two bytes to three, as U+2C65.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(ascii::lower(c)));
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(
        reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
        static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n > 0) {
      appendLowerCase(out, static_cast<char32_t>(cp));
      i += static_cast<size_t>(n);
    } else {
      if (invalid == InvalidByte::Keep) {
        out.push_back(s[i]);
      } else {
        appendLowerCase(out, 0xFFFD);
      }
      // Skips one byte, so a cut E2 82 at the end gives two U+FFFD under Replace.
      ++i;
    }
  }
  return out;
}

}  // namespace unicode
