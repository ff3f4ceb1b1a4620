// JavaScript strings' UTF-16 and the library's UTF-8, converted by the
// binding itself in one pass each way, sixteen ASCII bytes at a time, where
// V8's own conversions read the text twice.
#ifndef QUORBEL_NODE_STRING_CONVERSION_H_
#define QUORBEL_NODE_STRING_CONVERSION_H_

#include <cstddef>
#include <string_view>

namespace quorbel_node {

// `text` as UTF-16 at `out`, which has room for text.size() units (UTF-16
// never needs more units than UTF-8 has bytes). Returns the units written,
// or SIZE_MAX for bytes that are not UTF-8, which V8's own decoder then
// handles as it always does.
size_t Utf16OfUtf8(std::string_view text, char16_t* out);

// The `n` UTF-16 units at `units` as UTF-8 at `out`, which has room for
// three bytes a unit; a lone surrogate is U+FFFD, as V8 writes it. Returns
// the bytes written.
size_t Utf8OfUtf16(const char16_t* units, size_t n, char* out);

}  // namespace quorbel_node

#endif  // QUORBEL_NODE_STRING_CONVERSION_H_
