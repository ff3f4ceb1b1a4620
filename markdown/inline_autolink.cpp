// Placeholder: recognises nothing yet.
#include "markdown/parser.h"

namespace markdown {

size_t leftAngle(parser&, Buffer&, std::string_view, size_t) { return 0; }
size_t autoLink(parser&, Buffer&, std::string_view, size_t) { return 0; }

}  // namespace markdown
