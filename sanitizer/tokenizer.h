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

#include "text/ascii.h"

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

// Whether a tag of the lower-case element `name` makes what follows it the
// element's raw text (script, style, textarea, title, ...).
bool isRawTextElement(std::string_view name);
// isRawTextElement for a name as it stands in a tag, in any letter case.
bool isRawTextElementInAnyCase(std::string_view name);

// Whether the '<' at `lt` opens markup: a letter, '/', '!' or '?' follows
// ("</" at the very end of the input is text). Inline: it is asked at every
// '<' the tokenizer meets and for every piece a writer marks untrusted.
inline bool opensMarkup(std::string_view input, size_t lt) {
  if (lt + 1 >= input.size()) return false;
  const unsigned char c = input[lt + 1];
  if (ascii::isAlpha(c) || c == '!' || c == '?') return true;
  return c == '/' && lt + 2 < input.size();
}

// Appends an attribute value as it stands between quotes in HTML, decoded as
// the tokenizer decodes attribute values: line endings folded, references
// decoded by the attribute rules, NUL bytes turned into U+FFFD.
void appendDecodedAttributeValue(std::string& out, std::string_view value);

class Tokenizer {
 public:
  // `input` must outlive the tokenizer.
  explicit Tokenizer(std::string_view input);
  // A tokenizer for input that arrives later, through continueWith.
  Tokenizer() = default;

  // Tags then come without their attributes: for a reader that only needs
  // to know where tokens end.
  void dropAttributes() { keepAttributes_ = false; }

  // The input goes on: `input` holds its bytes from position() on, and
  // reading resumes at its first byte (position() is 0 again). What spans
  // tokens, the pending text of a raw-text element, carries over. `input`
  // must outlive its use.
  void continueWith(std::string_view input) {
    input_ = input;
    pos_ = 0;
    cut_ = false;
  }

  // Where next() starts reading, to read a token again after more input has
  // come: mark() before next(), restore() after it.
  struct Mark {
    size_t position;
    bool inRawText;  // the token is a raw-text element's text
  };
  Mark mark() const { return Mark{pos_, !rawTag_.empty()}; }
  void restore(const Mark& mark) {
    pos_ = mark.position;
    if (mark.inRawText) {
      rawTag_.swap(readRawTag_);
    } else {
      rawTag_.clear();  // a raw-text start tag read again sets it again
    }
  }

  // Reads the next token and returns its type; EndOfInput once the input is
  // exhausted (and on every later call).
  TokenType next();

  // The token read by the last call of next(); valid until the next call.
  Token& token() {
    if (!rawText_.empty()) decodeText();
    if (!rawName_.empty()) {
      token_.data.assign(rawName_);
      rawName_ = {};
    }
    return token_;
  }

  // The lower-cased name of the last tag token (what token().data holds),
  // without copying it when the input already has it in lower case; valid
  // until the next call of next().
  std::string_view tagName() const {
    return rawName_.empty() ? std::string_view(token_.data) : rawName_;
  }

  // The bytes of the last tag token in the input, from its '<' to its '>'.
  std::string_view tagSource() const { return tagSource_; }

  // Whether the last token has attributes (what token().attributes holds).
  bool hasAttributes() const { return !token_.attributes.empty(); }

  // When the last token is ordinary text (not a raw-text element's) that
  // token() has not been asked for yet: its bytes as they stand in the
  // input, before line endings are folded and references decoded; empty
  // otherwise. Lets a caller that writes the text decode as it copies.
  std::string_view rawText() const { return rawText_; }

  // How far the input has been read: later calls of next() read from here
  // on, and never look at the bytes before it again.
  size_t position() const { return pos_; }

  // Whether bytes after the input could change what the input read so far
  // comes to: the last token ran into the end of the input without its own
  // end (a tag, a comment or a raw-text element's text left open, text
  // ending in "<" or "</"), or a raw-text element's text is still to come.
  bool endedInsideToken() const { return cut_ || !rawTag_.empty(); }

 private:
  // Each reader starts at pos_ and leaves pos_ after what it consumed; one
  // that returns false has consumed input that yields no token.
  void readText();
  void decodeText();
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
  bool opensMarkup(size_t lt) const {
    return sanitizer::opensMarkup(input_, lt);
  }

  std::string_view input_;
  size_t pos_ = 0;
  Token token_;
  // The undecoded bytes of the last Text token read by readText, until
  // token() decodes them into token_.data.
  std::string_view rawText_;
  // The last tag's name in the input when it needs no lowering, until
  // token() copies it into token_.data; and the whole tag.
  std::string_view rawName_;
  std::string_view tagSource_;
  // The last token was ended by the end of the input (endedInsideToken).
  bool cut_ = false;
  bool keepAttributes_ = true;
  // Set after a raw-text start tag: the next token is its text up to the
  // matching end tag.
  std::string rawTag_;
  // The element whose text the last token was, for restore().
  std::string readRawTag_;
};

}  // namespace sanitizer
