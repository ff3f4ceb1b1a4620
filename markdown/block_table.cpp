// Placeholder: recognises nothing yet.
#include "markdown/parser.h"

namespace markdown {

size_t parser::table(Buffer&, std::string_view) { return 0; }

}  // namespace markdown
