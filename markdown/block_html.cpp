// Placeholder: recognises nothing yet.
#include "markdown/parser.h"

namespace markdown {

size_t parser::html(Buffer&, std::string_view, bool) { return 0; }
size_t parser::htmlComment(Buffer&, std::string_view, bool) { return 0; }
size_t parser::htmlHr(Buffer&, std::string_view, bool) { return 0; }
size_t parser::htmlFindEnd(std::string_view, std::string_view) const { return 0; }

}  // namespace markdown
