// Link tests shared by the inline grammar and the HTML renderer.
#include "markdown/links.h"

#include <re2/re2.h>

namespace markdown {

bool isSafeLink(std::string_view) { return false; }  // placeholder

const re2::RE2& htmlEntity() {
  static const re2::RE2 re("&[a-z]{2,5};");
  return re;
}

}  // namespace markdown
