// The C interface: the product configuration behind two plain functions.
// No C++ exception may cross into a C caller, so every one is caught here.
#include "quorbel_markdown/quorbel_markdown.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "quorbel_markdown/safe_html.h"

extern "C" char* quorbel_markdown_render(const char* text, size_t len,
                                         size_t* out_len) {
  if (out_len != nullptr) *out_len = 0;
  try {
    const std::string_view input =
        text == nullptr ? std::string_view() : std::string_view(text, len);
    const std::string html = quorbel::RenderSafeHtml(input);
    char* result = static_cast<char*>(std::malloc(html.size() + 1));
    if (result == nullptr) return nullptr;
    std::memcpy(result, html.data(), html.size());
    result[html.size()] = '\0';
    if (out_len != nullptr) *out_len = html.size();
    return result;
  } catch (...) {
    // Allocation is the only thing the conversion can fail at
    // (std::bad_alloc, or std::length_error for a size no buffer can hold).
    return nullptr;
  }
}

extern "C" const char* quorbel_markdown_version(void) {
  return QUORBEL_MARKDOWN_VERSION;
}
