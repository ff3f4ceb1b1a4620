// Link helpers shared by the inline grammar and the HTML renderer, which
// knows nothing else of the parser.
#pragma once

#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace markdown {

// True when `link` starts (ignoring ASCII case) with one of "http://",
// "https://", "ftp://", "mailto://", "/" and an ASCII letter or digit follows.
bool isSafeLink(std::string_view link);

// "&[a-z]{2,5};", compiled once.
const re2::RE2& htmlEntity();

// Anchor fragment for a footnote name: ASCII letters and digits kept, every
// other run becomes one '-', leading and trailing '-' cut (markdown.cpp).
std::string slugify(std::string_view name);

}  // namespace markdown
