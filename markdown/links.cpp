// Link tests shared by the inline grammar and the HTML renderer.
#include "markdown/links.h"

#include <re2/re2.h>

#include <array>

#include "markdown/bytes.h"

namespace markdown {

namespace {

// Prefixes that make a link safe, in the order they are tried. "mailto://"
// with its two slashes is deliberate: a plain "mailto:" is not safe.
constexpr std::array<std::string_view, 5> validUris = {
    "http://", "https://", "ftp://", "mailto://", "/"};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool isSafeLink(std::string_view link) {
  for (std::string_view prefix : validUris) {
    if (link.size() > prefix.size() &&
        equalsIgnoringAsciiCase(link.substr(0, prefix.size()), prefix) &&
        isalnum(static_cast<unsigned char>(link[prefix.size()]))) {
      return true;
    }
  }
  return false;
}

const re2::RE2& htmlEntity() {
  static const re2::RE2 re("&[a-z]{2,5};");
  return re;
}

}  // namespace markdown
