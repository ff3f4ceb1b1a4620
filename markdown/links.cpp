// Link tests shared by the inline grammar and the HTML renderer.
#include "markdown/links.h"

#include <re2/re2.h>

namespace markdown {

bool isSafeLink(std::string_view link) {
  static constexpr std::string_view validUris[] = {"http://", "https://",
                                                   "ftp://", "mailto://", "/"};
  for (std::string_view prefix : validUris) {
    if (link.size() <= prefix.size()) continue;
    bool same = true;
    for (size_t i = 0; i < prefix.size() && same; ++i) {
      char c = link[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == prefix[i];
    }
    const unsigned char after = link[prefix.size()];
    if (same && ((after >= '0' && after <= '9') || (after >= 'a' && after <= 'z') ||
                 (after >= 'A' && after <= 'Z'))) {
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
