// Link tests shared by the inline grammar and the HTML renderer.
#include "markdown/links.h"

#include <re2/re2.h>

#include <array>

#include "markdown/bytes.h"
#include "text/ascii.h"

namespace markdown {

namespace {

// Prefixes that make a link safe, in the order they are tried. "mailto://"
// with its two slashes is deliberate: a plain "mailto:" is not safe.
constexpr std::array<std::string_view, 5> validUris = {
    "http://", "https://", "ftp://", "mailto://", "/"};

}  // namespace

bool isSafeLink(std::string_view link) {
  for (std::string_view prefix : validUris) {
    if (link.size() > prefix.size() &&
        ascii::equalsIgnoringCase(link.substr(0, prefix.size()), prefix) &&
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
