// Unicode properties and case mapping on UTF-8 text, shared by the engine,
// the anchor names and the sanitizer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unicode {

// The White_Space property: tab to carriage return, space, U+0085 and the
// space, line and paragraph separators.
bool isWhiteSpace(char32_t cp);

// Length in bytes of the White_Space character that starts at s[i], or 0
// when none does; a byte that starts no valid UTF-8 sequence is not white
// space.
size_t whiteSpaceLength(std::string_view s, size_t i);

// Appends `cp` after the simple lower-case mapping, encoded as UTF-8.
void appendLowerCase(std::string& out, char32_t cp);

// What lowerCase does with a byte that starts no valid UTF-8 sequence.
enum class InvalidByte { Keep, Replace };

// `s` with every character mapped by the simple lower-case mapping; a byte
// that starts no valid sequence is kept as it is, or replaced by U+FFFD.
std::string lowerCase(std::string_view s, InvalidByte invalid);

}  // namespace unicode
