// Placeholder: recognises nothing yet.
#include "markdown/parser.h"

namespace markdown {

bool parser::isPrefixHeader(std::string_view) const { return false; }
size_t parser::prefixHeader(Buffer&, std::string_view) { return 0; }
int parser::isUnderlinedHeader(std::string_view) const { return 0; }
bool parser::isHRule(std::string_view) const { return false; }
size_t parser::titleBlock(Buffer&, std::string_view, bool) { return 0; }

}  // namespace markdown
