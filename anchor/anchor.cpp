// Anchor names made from text, for header ids.
#include "anchor/anchor.h"

#include <utf8proc.h>

#include "text/unicode.h"

namespace anchor {

namespace {

bool isLetterOrNumber(utf8proc_int32_t cp) {
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string Create(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool futureDash = false;
  size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
        static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {
      // A byte that starts no valid sequence stands for U+FFFD, which is a
      // separator like any other symbol.
      futureDash = true;
      ++i;
      continue;
    }
    i += static_cast<size_t>(n);
    if (!isLetterOrNumber(cp)) {
      futureDash = true;
      continue;
    }
    if (futureDash && !out.empty()) out.push_back('-');
    futureDash = false;
    unicode::appendLowerCase(out, static_cast<char32_t>(cp));
  }
  return out;
}

}  // namespace anchor
