// Link tests shared by the inline grammar and the HTML renderer.
#pragma once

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

}  // namespace markdown
