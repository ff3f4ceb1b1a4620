// Byte classes of the Markdown grammar. They look at single bytes and never
// decode UTF-8: bytes of 0x80 and above belong to none of them, and unlike
// <cctype> they do not depend on the locale.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace markdown {

// Space, tab, line feed, carriage return, form feed, vertical tab.
constexpr bool isspace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}
constexpr bool isletter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isdigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isalnum(unsigned char c) { return isletter(c) || isdigit(c); }
// Printable ASCII that is neither letter nor digit.
constexpr bool ispunct(unsigned char c) {
  return c >= 0x21 && c <= 0x7e && !isalnum(c);
}

// Byte at `i`, or 0 past the end: keeps look-ahead tests short and safe.
constexpr unsigned char byteAt(std::string_view s, size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

// Index just past the line feed that ends the line starting at `i`, or the
// end of `data` when no line feed follows. A direct memchr: find's own checks
// cost as much again on short lines, and a deep quote's walk asks once per
// line and level.
inline size_t nextLine(std::string_view data, size_t i) {
  if (i >= data.size()) return data.size();
  const void* lf = std::memchr(data.data() + i, '\n', data.size() - i);
  return lf == nullptr
             ? data.size()
             : static_cast<size_t>(static_cast<const char*>(lf) - data.data()) + 1;
}

}  // namespace markdown
