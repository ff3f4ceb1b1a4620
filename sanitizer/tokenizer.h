// An HTML tokenizer without tree construction: turns any byte string into a
// flat stream of tokens, following the HTML standard's tokenization rules.
// Tag names and attribute keys come out with ASCII letters lower-cased;
// text and attribute values come out with character references decoded.
//
// Text comes as one Text token per run of text between two pieces of markup
// (a '<' that opens no markup stays inside its run); the content of a
// raw-text element is one Text token; empty text yields no token, and "</>",
// which yields no token either, still ends a run. Line endings are folded to
// line feeds everywhere, as if the input had been normalised. Where this
// differs from the standard: every repetition of an attribute key is kept,
// and a start tag whose closing '>' directly follows a '/' is self-closing
// even when that '/' ends an unquoted value (which keeps the '/').
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sanitizer {

enum class TokenType {
  EndOfInput,      // no more tokens
  Text,            // data: decoded text
  StartTag,        // data: lower-cased name; attributes in source order
  EndTag,          // data: lower-cased name; never attributes
  SelfClosingTag,  // a start tag closed by "/>"
  Comment,         // data: inner text
  Doctype,         // data: inner text after the keyword
};

struct Attribute {
  std::string ns;     // namespace; always empty, never written
  std::string key;    // lower-cased name
  std::string value;  // decoded value
};

struct Token {
  TokenType type = TokenType::EndOfInput;
  std::string data;
  std::vector<Attribute> attributes;
};

class Tokenizer {
 public:
  // `input` must outlive the tokenizer.
  explicit Tokenizer(std::string_view input);

  // Reads the next token and returns its type; EndOfInput once the input is
  // exhausted (and on every later call).
  TokenType next();

  // The token read by the last call of next(); valid until the next call.
  Token& token() { return token_; }

 private:
  // Each reader starts at pos_ and leaves pos_ after what it consumed; one
  // that returns false has consumed input that yields no token.
  void readText();
  bool readRawText();
  bool readMarkup();
  bool readTag(bool endTag);
  // Reads the attributes of a tag from `i` on, appending them to `out`
  // unless it is null, and counting them; returns the position of the
  // closing '>', or npos when the input ends first.
  size_t readAttributes(size_t i, std::vector<Attribute>* out,
                        size_t& count) const;
  void readComment();
  void readBogusComment(size_t start);
  void readDoctype();
  bool opensMarkup(size_t lt) const;

  std::string_view input_;
  size_t pos_ = 0;
  Token token_;
  // Set after a raw-text start tag: the next token is its text up to the
  // matching end tag.
  std::string rawTag_;
};

}  // namespace sanitizer
