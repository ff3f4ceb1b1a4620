// The HTML tokenizer on arbitrary bytes: it must reach the end, deliver
// well-formed tokens, and deliver no more than the input can account for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "sanitizer/tokenizer.h"

namespace {

bool hasUpper(std::string_view s) {
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

// Bytes that end a tag name or an attribute key in the tokenizer's states.
bool endsName(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>';
}

void checkName(std::string_view name, const char* what) {
  if (name.empty()) fuzzcheck::fail(what, "empty");
  if (hasUpper(name)) fuzzcheck::fail(what, name);
  for (char c : name) {
    if (endsName(c)) fuzzcheck::fail(what, name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  sanitizer::Tokenizer tokenizer(input);
  // Every token but the end consumes at least one byte, except the text of
  // a raw-text element, which may be empty and follows its start tag.
  const size_t maxTokens = 2 * size + 2;
  // Decoding grows text at most threefold (a NUL in raw text or a comment
  // becomes the three bytes of U+FFFD, "&#0" too).
  const size_t maxBytes = 4 * size + 16;
  size_t tokens = 0, bytes = 0;
  for (;;) {
    const sanitizer::TokenType type = tokenizer.next();
    if (type == sanitizer::TokenType::EndOfInput) break;
    if (++tokens > maxTokens) fuzzcheck::fail("more tokens than the input can hold", std::to_string(tokens));
    const sanitizer::Token& token = tokenizer.token();
    if (token.type != type) fuzzcheck::fail("token() disagrees with next()", token.data);
    bytes += token.data.size();
    switch (type) {
      case sanitizer::TokenType::StartTag:
      case sanitizer::TokenType::SelfClosingTag:
        checkName(token.data, "malformed tag name");
        for (const auto& a : token.attributes) {
          if (!a.ns.empty()) fuzzcheck::fail("attribute with a namespace", a.ns);
          checkName(a.key, "malformed attribute key");
          if (a.key.find('=', 1) != std::string::npos) fuzzcheck::fail("'=' inside an attribute key", a.key);
          bytes += a.key.size() + a.value.size();
        }
        break;
      case sanitizer::TokenType::EndTag:
        checkName(token.data, "malformed end tag name");
        if (!token.attributes.empty()) fuzzcheck::fail("end tag with attributes", token.data);
        break;
      default:
        if (!token.attributes.empty()) fuzzcheck::fail("attributes on a token that is not a tag", token.data);
        break;
    }
    if (bytes > maxBytes) fuzzcheck::fail("tokens hold more bytes than the bound", std::to_string(bytes));
  }
  // The end is reported again and again.
  for (int i = 0; i < 2; ++i) {
    if (tokenizer.next() != sanitizer::TokenType::EndOfInput) fuzzcheck::fail("a token after the end", "");
  }
  return 0;
}
