// Placeholder: recognises nothing yet.
#include "markdown/parser.h"

namespace markdown {

size_t parser::quotePrefix(std::string_view) const { return 0; }
size_t parser::quote(Buffer&, std::string_view) { return 0; }

}  // namespace markdown
