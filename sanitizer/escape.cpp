#include "sanitizer/escape.h"

#include <array>
#include <cstdint>

#include "sanitizer/entities.h"
#include "text/find_bytes.h"

namespace sanitizer {

namespace {

size_t nextToEscape(std::string_view text, size_t from) {
  return simd::findFirstOf<'&', '\'', '<', '>', '"', '\r'>(text, from);
}

// What each of the six characters is written as; empty for other bytes.
constexpr std::array<std::string_view, 256> kReplacements = [] {
  std::array<std::string_view, 256> table{};
  table['&'] = "&amp;";
  table['\''] = "&#39;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  table['"'] = "&#34;";
  table['\r'] = "&#13;";
  return table;
}();

// The references that stand for one of the escaped characters, written
// as that character's escape: the bytes that decoding and then escaping
// them would write. Markup-generating text is full of them.
struct EscapedReference {
  std::string_view name;  // after the '&', with its ';'
  std::string_view escape;
};
constexpr EscapedReference kEscapedReferences[] = {
    {"quot;", "&#34;"}, {"amp;", "&amp;"}, {"lt;", "&lt;"},
    {"gt;", "&gt;"},    {"#39;", "&#39;"}, {"#34;", "&#34;"},
};

// Whether `text` starts with `name`: a byte loop, since these names are a
// few bytes long and a call to compare them costs more than comparing.
bool startsWith(std::string_view text, std::string_view name) {
  if (text.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (text[i] != name[i]) return false;
  }
  return true;
}

// When `text` (the bytes after an '&') starts with one of those
// references: appends its escape and returns the bytes used; 0 otherwise.
size_t appendEscapeOfReference(std::string& out, std::string_view text) {
  if (text.empty()) return 0;
  const char first = text[0];
  for (const EscapedReference& r : kEscapedReferences) {
    if (r.name[0] == first && startsWith(text, r.name)) {
      out.append(r.escape);
      return r.name.size();
    }
  }
  return 0;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  const auto& replacements = kReplacements;
  size_t run = 0;
  for (size_t i = nextToEscape(text, 0); i < text.size();
       i = nextToEscape(text, run)) {
    out.append(text.data() + run, i - run);
    out.append(replacements[static_cast<uint8_t>(text[i])]);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

namespace {

// Text as the tokenizer reads it, written as appendEscaped writes it, in
// one pass: line endings folded and, when kReferences, references decoded
// ('&' is itself otherwise). The bytes that decoding stops at (CR and '&')
// are among those that escaping stops at.
template <bool kReferences>
void appendTextRun(std::string& out, std::string_view raw) {
  std::string decoded;
  size_t run = 0;
  for (size_t i = nextToEscape(raw, 0); i < raw.size(); i = nextToEscape(raw, run)) {
    out.append(raw.data() + run, i - run);
    run = i + 1;
    switch (raw[i]) {
      case '\r':
        out.push_back('\n');
        if (run < raw.size() && raw[run] == '\n') ++run;
        break;
      case '&': {
        if constexpr (kReferences) {
          if (const size_t used = appendEscapeOfReference(out, raw.substr(run))) {
            run += used;
            break;
          }
          decoded.clear();
          const size_t used = appendCharacterReference(
              raw.substr(run), ReferenceContext::Text, decoded);
          if (used != 0) {
            appendEscaped(out, decoded);
            run += used;
            break;
          }
        }
        out.append(kReplacements['&']);
        break;
      }
      default:
        out.append(kReplacements[static_cast<uint8_t>(raw[i])]);
        break;
    }
  }
  out.append(raw.data() + run, raw.size() - run);
}

}  // namespace

void appendTextEscaped(std::string& out, std::string_view raw) {
  appendTextRun<true>(out, raw);
}

void appendLiteralTextEscaped(std::string& out, std::string_view text) {
  appendTextRun<false>(out, text);
}

}  // namespace sanitizer
