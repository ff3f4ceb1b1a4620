// ASCII letter case and hexadecimal digits, shared by the engine and the
// sanitizer. Only A-Z and a-z fold; every other byte, 0x80 and above
// included, stays as it is, whatever the locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace ascii {

// `c` with A-Z mapped to a-z.
constexpr char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
constexpr unsigned char lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A'))
                                : c;
}

// An ASCII letter.
constexpr bool isAlpha(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An ASCII letter or digit.
constexpr bool isAlnum(char c) {
  return isAlpha(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9');
}

// True when `a` and `b` have the same length and bytes, ignoring ASCII case.
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The HTML standard's ASCII white space: tab, line feed, form feed,
// carriage return and space.
constexpr bool isHtmlSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The value of a hexadecimal digit (either case); -1 for any other byte.
constexpr int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace ascii
