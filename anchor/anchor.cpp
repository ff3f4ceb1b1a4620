// Placeholder.
#include "anchor/anchor.h"

namespace anchor {

std::string Create(std::string_view) { return {}; }

}  // namespace anchor
