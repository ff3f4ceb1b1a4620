// Placeholder: recognises nothing yet.
#include "markdown/parser.h"

namespace markdown {

size_t codeSpan(parser&, Buffer&, std::string_view, size_t) { return 0; }
size_t lineBreak(parser&, Buffer&, std::string_view, size_t) { return 0; }
size_t escape(parser&, Buffer&, std::string_view, size_t) { return 0; }
size_t entity(parser&, Buffer&, std::string_view, size_t) { return 0; }
void unescapeText(Buffer& ob, std::string_view src) { ob.append(src); }

}  // namespace markdown
