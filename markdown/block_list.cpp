// Placeholder: recognises nothing yet.
#include "markdown/parser.h"

namespace markdown {

size_t parser::uliPrefix(std::string_view) const { return 0; }
size_t parser::oliPrefix(std::string_view) const { return 0; }
size_t parser::list(Buffer&, std::string_view, int) { return 0; }
size_t parser::listItem(Buffer&, std::string_view, int&) { return 0; }

}  // namespace markdown
