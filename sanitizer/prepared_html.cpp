// Writing prepared HTML (prepared_html.h); reading it is the token loop's
// (sanitize.cpp).
#include "sanitizer/prepared_html.h"

#include <cstdint>
#include <cstring>

#include "sanitizer/escape.h"
#include "sanitizer/tokenizer.h"
#include "text/ascii.h"
#include "text/find_bytes.h"

namespace sanitizer {

void AppendPreparedText(std::string& out, std::string_view text) {
  appendLiteralTextEscaped(out, text);
}

void AppendPreparedHtmlText(std::string& out, std::string_view html) {
  appendTextEscaped(out, html);
}

void AppendPreparedUntrusted(std::string& out, std::string_view html) {
  const uint64_t length = html.size();
  char header[2 + sizeof length] = {'<', '\x01'};
  std::memcpy(header + 2, &length, sizeof length);
  out.append(header, sizeof header);
  out.append(html);
}

bool PreparedUntrustedRunsOn(std::string_view html) {
  if (html.empty() || html[0] != '<' || !opensMarkup(html, 0)) return true;
  // One tag without quotes, its first '>' its last byte, is one token that
  // ends where the HTML does; it runs on only as a raw-text element's start.
  const size_t n = html.size();
  const size_t i = simd::findFirstOf<'>', '"', '\''>(html, 1);
  if (i == n - 1 && html[i] == '>') {
    if (html[1] == '/') return false;
    char name[10];
    size_t length = 0;
    for (size_t k = 1; k < n && length < sizeof name; ++k) {
      const unsigned char c = html[k];
      if (ascii::isHtmlSpace(c) || c == '/' || c == '>') break;
      name[length++] = static_cast<char>(ascii::lower(c));
    }
    // Raw-text element names are at most 9 letters long.
    return length < sizeof name &&
           isRawTextElement(std::string_view(name, length));
  }
  Tokenizer tokenizer(html);
  tokenizer.dropAttributes();
  while (tokenizer.next() != TokenType::EndOfInput) {
  }
  return tokenizer.endedInsideToken();
}

bool AppendPreparedComments(std::string& out, std::string_view html) {
  if (!html.starts_with("<!--")) return false;
  const size_t start = out.size();
  Tokenizer tokenizer(html);
  tokenizer.dropAttributes();
  for (;;) {
    const TokenType type = tokenizer.next();
    if (type == TokenType::EndOfInput && !tokenizer.endedInsideToken()) {
      return true;
    }
    if (type == TokenType::Comment) continue;
    const std::string_view text = tokenizer.rawText();
    if (type != TokenType::Text || text.empty() ||
        text.find_first_of("&\r") != std::string_view::npos) {
      out.resize(start);
      return false;
    }
    AppendPreparedText(out, text);
  }
}

void AppendPreparedSwitch(std::string& out) { out.append("<\x02", 2); }

namespace {

// The tag `open`, `name`, `close`: as it stands when `trusted`, else as
// untrusted HTML.
std::string tagForm(std::string_view open, std::string_view name,
                    std::string_view close, bool trusted) {
  const uint64_t length = open.size() + name.size() + close.size();
  std::string out;
  out.reserve(length + (trusted ? 0 : 2 + sizeof length));
  if (!trusted) {
    char header[2 + sizeof length] = {'<', '\x01'};
    std::memcpy(header + 2, &length, sizeof length);
    out.append(header, sizeof header);
  }
  out.append(open).append(name).append(close);
  return out;
}

}  // namespace

PreparedTag::PreparedTag(const Policy& policy, std::string_view name,
                         bool trusting) {
  const bool allowed = trusting && policy.elsAndAttrs().contains(name);
  // A bare start tag is kept when the element may stand without
  // attributes; the reader still runs it, and every end tag, through the
  // tag stack.
  const bool bareKept =
      allowed && policy.setOfElementsWithoutAttrs().contains(name);
  trusted_ = bareKept;
  endTrusted_ = allowed;
  start_ = tagForm("<", name, ">", bareKept);
  selfClosing_ = bareKept ? tagForm("<", name, "/>", true)
                          : tagForm("<", name, " />", false);
  end_ = tagForm("</", name, ">", allowed);
}

}  // namespace sanitizer
