// Placeholder: recognises nothing yet.
#include "markdown/parser.h"

namespace markdown {

size_t parser::fencedCode(Buffer&, std::string_view, bool) { return 0; }

}  // namespace markdown
