// UTF-8 stepping shared by the passes that count characters.
#pragma once

#include <utf8proc.h>

#include <cstddef>
#include <string_view>

namespace markdown {

// Length of the valid UTF-8 sequence at s[i], or 1 for a byte that starts
// none: either way one character.
inline size_t characterLength(std::string_view s, size_t i) {
  if (static_cast<unsigned char>(s[i]) < 0x80) return 1;
  utf8proc_int32_t cp;
  utf8proc_ssize_t n = utf8proc_iterate(
      reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
      static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  return n > 0 ? static_cast<size_t>(n) : 1;
}

}  // namespace markdown
