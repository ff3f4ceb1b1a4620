#include "sanitizer/tokenizer.h"

#include <array>
#include <cstring>

#include "sanitizer/entities.h"
#include "text/ascii.h"
#include "text/find_bytes.h"

namespace sanitizer {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// White space inside markup. A carriage return counts because line endings
// are folded to line feeds before markup is read.
constexpr bool isTagSpace(unsigned char c) { return ascii::isHtmlSpace(c); }

// appendName a byte at a time, for a name that holds a NUL.
[[gnu::noinline]] void appendNameByBytes(std::string& out,
                                         std::string_view name) {
  for (const char c : name) {
    if (c == '\0') {
      out += kReplacementCharacter;
    } else {
      out.push_back(ascii::lower(c));
    }
  }
}

constexpr size_t kLoweredOnStack = 32;

// appendName for a name of 4 to kLoweredOnStack bytes: lower-cased on the
// stack and appended at once.
[[gnu::noinline]] void appendNameLowered(std::string& out,
                                         std::string_view name) {
  char lowered[kLoweredOnStack];
  bool nul = false;
  for (size_t i = 0; i < name.size(); ++i) {
    nul |= name[i] == '\0';
    lowered[i] = ascii::lower(name[i]);
  }
  if (nul) [[unlikely]] return appendNameByBytes(out, name);
  out.append(lowered, name.size());
}

// Tag names and attribute keys: ASCII letters lower-cased, NUL replaced.
// A name of four bytes or more (href, class, onclick) costs less appended
// at once than grown a byte at a time; a shorter one (p, a, id) the other
// way round.
inline void appendName(std::string& out, std::string_view name) {
  if (name.size() >= 4 && name.size() <= kLoweredOnStack) {
    return appendNameLowered(out, name);
  }
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\0') return appendNameByBytes(out, name.substr(i));
    out.push_back(ascii::lower(name[i]));
  }
}

enum class References { Kept, Text, Attribute };

// Bytes that stop the copying of a run in appendFolded.
enum : unsigned char { kCarriageReturn = 1, kAmpersand = 2, kNul = 4 };

// Index of the first byte at or after `from` that `mask` stops at, or the
// end of `text`.
size_t nextStop(std::string_view text, size_t from, unsigned char mask) {
  switch (mask) {
    case kCarriageReturn:
      return simd::findFirstOf<'\r'>(text, from);
    case kCarriageReturn | kAmpersand:
      return simd::findFirstOf<'\r', '&'>(text, from);
    case kCarriageReturn | kNul:
      return simd::findFirstOf<'\r', '\0'>(text, from);
    default:
      return simd::findFirstOf<'\r', '&', '\0'>(text, from);
  }
}

// Appends `text` with each CRLF pair and lone CR turned into LF, character
// references decoded as `references` says, and NUL bytes turned into U+FFFD
// when `replaceNul`.
void appendFolded(std::string& out, std::string_view text,
                  References references, bool replaceNul) {
  const unsigned char mask =
      kCarriageReturn | (references != References::Kept ? kAmpersand : 0) |
      (replaceNul ? kNul : 0);
  const ReferenceContext context = references == References::Attribute
                                       ? ReferenceContext::Attribute
                                       : ReferenceContext::Text;
  const char* s = text.data();
  const size_t n = text.size();
  size_t run = 0;
  size_t i = 0;
  while (true) {
    i = nextStop(text, i, mask);
    out.append(s + run, i - run);
    if (i == n) return;
    switch (s[i]) {
      case '\r':
        out += '\n';
        ++i;
        if (i < n && s[i] == '\n') ++i;
        break;
      case '&': {
        ++i;
        const size_t used = appendCharacterReference(text.substr(i), context, out);
        if (used == 0) out += '&';
        i += used;
        break;
      }
      default:
        out += kReplacementCharacter;
        ++i;
        break;
    }
    run = i;
  }
}

// Whether `s` at `p` holds `name` in any letter case followed by white space,
// '/' or '>': the rest of an end tag that closes a raw-text element.
bool closesRawText(std::string_view s, size_t p, std::string_view name) {
  if (p + name.size() >= s.size()) return false;
  if (!ascii::equalsIgnoringCase(s.substr(p, name.size()), name)) return false;
  const unsigned char after = s[p + name.size()];
  return isTagSpace(after) || after == '/' || after == '>';
}

// Position of the "</" that ends the raw text starting at `from`, or the end
// of the input.
size_t findRawTextEnd(std::string_view s, size_t from, std::string_view name) {
  for (size_t i = from; (i = s.find("</", i)) != std::string_view::npos; ++i) {
    if (closesRawText(s, i + 2, name)) return i;
  }
  return s.size();
}

// Whether the letters starting at `p` spell "script" in any case and are
// followed by white space, '/' or '>'; `p` is moved past that byte when they
// are, and past the letters when they are not.
bool readScriptWord(std::string_view s, size_t& p) {
  const size_t start = p;
  while (p < s.size() && ascii::isAlpha(s[p])) ++p;
  if (p >= s.size() || !ascii::equalsIgnoringCase(s.substr(start, p - start), "script")) {
    return false;
  }
  const unsigned char after = s[p];
  if (!isTagSpace(after) && after != '/' && after != '>') return false;
  ++p;
  return true;
}

// Position of the "</script" that ends the script text starting at `from`, or
// the end of the input. Inside "<!--" an end tag still closes the script,
// but after a further "<script" it does not until "</script" or "-->".
size_t findScriptEnd(std::string_view s, size_t from) {
  enum class State {
    Data,
    Escaped,
    EscapedDash,
    EscapedDashDash,
    DoubleEscaped,
    DoubleEscapedDash,
    DoubleEscapedDashDash,
  };
  constexpr std::string_view kScript = "script";
  const size_t n = s.size();
  State state = State::Data;
  size_t i = from;
  while (i < n) {
    const char c = s[i];
    switch (state) {
      case State::Data: {
        const void* lt = std::memchr(s.data() + i, '<', n - i);
        if (!lt) return n;
        i = static_cast<const char*>(lt) - s.data();
        if (i + 1 < n && s[i + 1] == '/') {
          if (closesRawText(s, i + 2, kScript)) return i;
          i += 2;
        } else if (s.substr(i + 1, 3) == "!--") {
          state = State::EscapedDashDash;
          i += 4;
        } else {
          ++i;
        }
        break;
      }
      case State::Escaped:
      case State::EscapedDash:
      case State::EscapedDashDash:
        if (c == '-') {
          state = state == State::Escaped ? State::EscapedDash
                                          : State::EscapedDashDash;
          ++i;
        } else if (c == '>' && state == State::EscapedDashDash) {
          state = State::Data;
          ++i;
        } else if (c == '<') {
          state = State::Escaped;
          ++i;
          if (i < n && s[i] == '/') {
            if (closesRawText(s, i + 1, kScript)) return i - 1;
            ++i;
          } else if (i < n && ascii::isAlpha(s[i])) {
            if (readScriptWord(s, i)) state = State::DoubleEscaped;
          }
        } else {
          state = State::Escaped;
          ++i;
        }
        break;
      case State::DoubleEscaped:
      case State::DoubleEscapedDash:
      case State::DoubleEscapedDashDash:
        if (c == '-') {
          state = state == State::DoubleEscaped ? State::DoubleEscapedDash
                                                : State::DoubleEscapedDashDash;
          ++i;
        } else if (c == '>' && state == State::DoubleEscapedDashDash) {
          state = State::Data;
          ++i;
        } else if (c == '<') {
          state = State::DoubleEscaped;
          ++i;
          if (i < n && s[i] == '/') {
            ++i;
            if (readScriptWord(s, i)) state = State::Escaped;
          }
        } else {
          state = State::DoubleEscaped;
          ++i;
        }
        break;
    }
  }
  return n;
}

}  // namespace

Tokenizer::Tokenizer(std::string_view input) : input_(input) {}

TokenType Tokenizer::next() {
  token_.data.clear();
  token_.attributes.clear();
  rawText_ = {};
  rawName_ = {};
  tagSource_ = {};
  // Reading at the end leaves the last token's cut_ as it was.
  if (pos_ < input_.size() || !rawTag_.empty()) cut_ = false;
  if (!rawTag_.empty() && readRawText()) return token_.type;
  while (pos_ < input_.size()) {
    if (input_[pos_] == '<' && opensMarkup(pos_)) {
      if (readMarkup()) return token_.type;
      continue;
    }
    readText();
    return token_.type;
  }
  token_.type = TokenType::EndOfInput;
  return token_.type;
}

namespace {

// Whether `name` is a raw-text element's, `same` comparing it with each.
template <typename Same>
[[gnu::always_inline]] inline bool isRawTextName(std::string_view name,
                                                 Same same) {
  // Asked for every tag: the length rules out most names at once.
  switch (name.size()) {
    case 3:
      return same(name, "xmp");
    case 5:
      return same(name, "style") || same(name, "title");
    case 6:
      return same(name, "iframe") || same(name, "script");
    case 7:
      return same(name, "noembed");
    case 8:
      return same(name, "noframes") || same(name, "noscript") ||
             same(name, "textarea");
    case 9:
      return same(name, "plaintext");
    default:
      return false;
  }
}

}  // namespace

bool isRawTextElement(std::string_view name) {
  return isRawTextName(
      name, [](std::string_view a, std::string_view b) { return a == b; });
}

bool isRawTextElementInAnyCase(std::string_view name) {
  return isRawTextName(name, ascii::equalsIgnoringCase);
}

void appendDecodedAttributeValue(std::string& out, std::string_view value) {
  appendFolded(out, value, References::Attribute, /*replaceNul=*/true);
}

void Tokenizer::readText() {
  const char* s = input_.data();
  const size_t n = input_.size();
  size_t end = pos_;
  while (true) {
    const void* lt = std::memchr(s + end, '<', n - end);
    if (!lt) {
      end = n;
      break;
    }
    end = static_cast<const char*>(lt) - s;
    if (opensMarkup(end)) break;
    ++end;
  }
  // Decoded when token() is asked for: a caller that copies text may
  // decode it on the way instead (rawText()).
  rawText_ = input_.substr(pos_, end - pos_);
  pos_ = end;
  token_.type = TokenType::Text;
  // "<" or "</" at the very end would open markup if more came.
  cut_ = end == n && (rawText_.ends_with('<') || rawText_.ends_with("</"));
}

void Tokenizer::decodeText() {
  appendFolded(token_.data, rawText_, References::Text, /*replaceNul=*/false);
  rawText_ = {};
}

bool Tokenizer::readRawText() {
  size_t end;
  if (rawTag_ == "plaintext") {
    end = input_.size();
  } else if (rawTag_ == "script") {
    end = findScriptEnd(input_, pos_);
  } else {
    end = findRawTextEnd(input_, pos_, rawTag_);
  }
  cut_ = end == input_.size();
  const bool decoded = rawTag_ == "textarea" || rawTag_ == "title";
  appendFolded(token_.data, input_.substr(pos_, end - pos_),
               decoded ? References::Text : References::Kept,
               /*replaceNul=*/true);
  pos_ = end;
  rawTag_.swap(readRawTag_);
  rawTag_.clear();
  token_.type = TokenType::Text;
  return !token_.data.empty();
}

bool Tokenizer::readMarkup() {
  const std::string_view rest = input_.substr(pos_ + 1);
  const unsigned char c = rest[0];
  if (ascii::isAlpha(c)) {
    pos_ += 1;
    return readTag(/*endTag=*/false);
  }
  if (c == '/') {
    const unsigned char first = rest[1];
    if (ascii::isAlpha(first)) {
      pos_ += 2;
      return readTag(/*endTag=*/true);
    }
    if (first == '>') {  // "</>" is dropped without a token
      pos_ += 3;
      return false;
    }
    readBogusComment(pos_ + 2);
    return true;
  }
  if (c == '!') {
    if (rest.substr(1, 2) == "--") {
      pos_ += 4;
      readComment();
      return true;
    }
    if (ascii::equalsIgnoringCase(rest.substr(1, 7), "doctype")) {
      pos_ += 9;
      readDoctype();
      return true;
    }
    readBogusComment(pos_ + 2);
    return true;
  }
  readBogusComment(pos_ + 1);  // "<?": the '?' belongs to the comment
  return true;
}

namespace {

constexpr bool endsTagName(unsigned char c) {
  return isTagSpace(c) || c == '/' || c == '>';
}

}  // namespace

size_t Tokenizer::readAttributes(size_t i, std::vector<Attribute>* out,
                                 size_t& count) const {
  const char* s = input_.data();
  const size_t n = input_.size();
  count = 0;
  enum class State { BeforeName, AfterName, BeforeValue, SelfClosing };
  State state = State::BeforeName;
  while (i < n) {
    const unsigned char c = s[i];
    switch (state) {
      case State::BeforeName:
      case State::AfterName:
        if (isTagSpace(c)) {
          ++i;
        } else if (c == '/') {
          state = State::SelfClosing;
          ++i;
        } else if (c == '>') {
          return i;
        } else if (c == '=' && state == State::AfterName) {
          state = State::BeforeValue;
          ++i;
        } else {
          // A key starts here, a leading '=' included; so a key is never
          // empty, and a lone '/' never makes one.
          const size_t start = i++;
          while (i < n && !endsTagName(s[i]) && s[i] != '=') ++i;
          ++count;
          if (out) {
            out->emplace_back();
            appendName(out->back().key, input_.substr(start, i - start));
          }
          state = State::AfterName;
        }
        break;
      case State::BeforeValue:
        if (isTagSpace(c)) {
          ++i;
          break;
        }
        if (c == '>') return i;
        {
          size_t start = i;
          size_t end;
          if (c == '"' || c == '\'') {
            const void* close = std::memchr(s + i + 1, c, n - i - 1);
            if (!close) return std::string_view::npos;
            start = i + 1;
            end = static_cast<const char*>(close) - s;
            i = end + 1;
          } else {
            while (i < n && !isTagSpace(s[i]) && s[i] != '>') ++i;
            end = i;
          }
          if (out) {
            appendFolded(out->back().value, input_.substr(start, end - start),
                         References::Attribute, /*replaceNul=*/true);
          }
        }
        state = State::BeforeName;
        break;
      case State::SelfClosing:
        if (c == '>') return i;
        state = State::BeforeName;
        break;
    }
  }
  return std::string_view::npos;
}

bool Tokenizer::readTag(bool endTag) {
  const size_t n = input_.size();
  // What each byte means in a tag name: whether it ends the name, and
  // whether the name must be rewritten (an ASCII capital, a NUL).
  enum : unsigned char { kEndsName = 1, kRewritten = 2 };
  static constexpr std::array<unsigned char, 256> kNameBytes = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
      if (endsTagName(static_cast<unsigned char>(c))) table[c] = kEndsName;
      if ((c >= 'A' && c <= 'Z') || c == 0) table[c] = kRewritten;
    }
    return table;
  }();
  size_t nameEnd = pos_;
  unsigned char seen = 0;
  while (nameEnd < n) {
    const unsigned char kind = kNameBytes[static_cast<unsigned char>(input_[nameEnd])];
    if (kind & kEndsName) break;
    seen |= kind;
    ++nameEnd;
  }
  const bool lowered = !(seen & kRewritten);  // no capital, no NUL
  // A first pass finds the closing '>' without keeping anything: a tag cut
  // off by the end of the input is dropped, and the attributes of one that
  // closes are then read straight into a list of the right size.
  size_t count = 0;
  const size_t close = nameEnd < n && input_[nameEnd] == '>'
                           ? nameEnd  // the common bare tag
                           : readAttributes(nameEnd, nullptr, count);
  if (close == std::string_view::npos) {
    pos_ = n;
    cut_ = true;
    return false;
  }
  // The name is copied only when it must be lowered or when token() is
  // asked for; tagName() shows it either way.
  const std::string_view name = input_.substr(pos_, nameEnd - pos_);
  if (lowered) {
    rawName_ = name;
  } else {
    appendName(token_.data, name);
  }
  tagSource_ = input_.substr(pos_ - (endTag ? 2 : 1),
                             close + 1 - (pos_ - (endTag ? 2 : 1)));
  pos_ = close + 1;
  if (endTag) {  // its attributes are read only to be skipped
    token_.type = TokenType::EndTag;
    return true;
  }
  if (count && keepAttributes_) {
    token_.attributes.reserve(count);
    readAttributes(nameEnd, &token_.attributes, count);
  }
  token_.type = input_[close - 1] == '/' ? TokenType::SelfClosingTag
                                         : TokenType::StartTag;
  if (isRawTextElement(tagName())) rawTag_ = tagName();
  return true;
}

void Tokenizer::readComment() {
  const char* s = input_.data();
  const size_t n = input_.size();
  const size_t start = pos_;
  token_.type = TokenType::Comment;
  // "<!-->" and "<!--->" are empty comments.
  if (start < n && s[start] == '>') {
    pos_ = start + 1;
    return;
  }
  if (start + 1 < n && s[start] == '-' && s[start + 1] == '>') {
    pos_ = start + 2;
    return;
  }
  size_t end = n;
  for (size_t i = start;;) {
    const void* dash = std::memchr(s + i, '-', n - i);
    if (!dash) break;
    i = static_cast<const char*>(dash) - s;
    if (i + 2 < n && s[i + 1] == '-') {
      if (s[i + 2] == '>') {
        end = i;
        pos_ = i + 3;
        break;
      }
      if (i + 3 < n && s[i + 2] == '!' && s[i + 3] == '>') {
        end = i;
        pos_ = i + 4;
        break;
      }
    }
    ++i;
  }
  std::string_view text = input_.substr(start, end - start);
  if (end == n) {
    pos_ = n;
    cut_ = true;
    // Left open: dashes that could still have begun the closing "--" or
    // "--!" are not part of the text.
    if (text.ends_with("--!")) {
      text.remove_suffix(3);
    } else if (text.ends_with("--")) {
      text.remove_suffix(2);
    } else if (text.ends_with("-")) {
      text.remove_suffix(1);
    }
  }
  appendFolded(token_.data, text, References::Kept, /*replaceNul=*/true);
}

void Tokenizer::readBogusComment(size_t start) {
  const size_t close = input_.find('>', start);
  const size_t end = close == std::string_view::npos ? input_.size() : close;
  cut_ = close == std::string_view::npos;
  appendFolded(token_.data, input_.substr(start, end - start), References::Kept,
               /*replaceNul=*/true);
  pos_ = close == std::string_view::npos ? input_.size() : close + 1;
  token_.type = TokenType::Comment;
}

void Tokenizer::readDoctype() {
  size_t start = pos_;
  while (start < input_.size() && isTagSpace(input_[start])) ++start;
  readBogusComment(start);
  token_.type = TokenType::Doctype;
}

}  // namespace sanitizer
