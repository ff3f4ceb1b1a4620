// How the sanitizer writes text and attribute values: the one escaped form
// of every character, shared by the token loop and by writers that hand it
// HTML already in that form (prepared_html.h). Internal to the library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace sanitizer {

// The bytes appendEscaped writes as references, and CR, which text folds.
inline constexpr std::array<bool, 256> kEscapedInText = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {'&', '\'', '<', '>', '"', '\r'}) table[c] = true;
  return table;
}();

// Appends decoded `text` with the six characters that could end a text run
// or a quoted value ('&', '\'', '<', '>', '"', CR) written as references;
// every other byte is copied.
void appendEscaped(std::string& out, std::string_view text);

// Appends text as it stands in HTML, decoded as the tokenizer decodes
// ordinary text (line endings folded, references decoded) and escaped as
// appendEscaped does, in one pass.
void appendTextEscaped(std::string& out, std::string_view raw);

// Appends literal text (no references: '&' is itself) as the tokenizer
// would read it and appendEscaped write it: line endings folded, then
// escaped. The same bytes as appendTextEscaped of the text HTML-escaped.
void appendLiteralTextEscaped(std::string& out, std::string_view text);

}  // namespace sanitizer
