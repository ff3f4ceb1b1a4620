// Character references of HTML: the table of named references and the
// decoding of a reference, named or numeric, found after an '&'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sanitizer {

// A named reference of the table.
struct NamedReference {
  size_t length = 0;         // bytes of the name, ';' included; 0: no entry
  std::string_view decoded;  // the characters it stands for, in UTF-8
  bool semicolon = false;    // whether the name ends with ';'
};

// The entry named exactly `name` (written with its ';' when it has one).
NamedReference findNamedReference(std::string_view name);

// The longest entry whose name is a prefix of `text` (the bytes after '&').
NamedReference longestNamedReference(std::string_view text);

// Where a reference stands, which decides how a named one without ';' reads.
enum class ReferenceContext {
  Text,       // longest name that prefixes the text wins
  Attribute,  // only a whole name; one without ';' before '=' or a letter
              // or digit stays as written
};

// Decodes the reference that `text` (the bytes after '&') begins with,
// appends its characters in UTF-8 to `out` and returns the bytes of `text`
// it used. Returns 0 and appends nothing when the '&' stands for itself.
size_t appendCharacterReference(std::string_view text, ReferenceContext context,
                                std::string& out);

// Appends code point `c` in UTF-8 (no checks: callers pass a scalar value).
void appendUtf8(std::string& out, char32_t c);

}  // namespace sanitizer
