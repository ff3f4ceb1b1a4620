// Anchor names made from text, for header ids.
#pragma once

#include <string>
#include <string_view>

namespace anchor {

// Unicode letters and numbers of `text`, lower-cased, with every run of other
// characters between them turned into one '-'. Invalid UTF-8 counts as U+FFFD.
std::string Create(std::string_view text);

}  // namespace anchor
