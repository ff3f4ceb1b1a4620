// Placeholder: recognises nothing yet.
#include <re2/re2.h>

#include "markdown/links.h"
#include "markdown/parser.h"

namespace markdown {

size_t leftAngle(parser&, Buffer&, std::string_view, size_t) { return 0; }
size_t autoLink(parser&, Buffer&, std::string_view, size_t) { return 0; }
bool isSafeLink(std::string_view) { return false; }
const re2::RE2& htmlEntity() {
  static const re2::RE2 re("&[a-z]{2,5};");
  return re;
}

}  // namespace markdown
