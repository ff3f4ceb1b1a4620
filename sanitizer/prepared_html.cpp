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
  char mark[kUntrustedMarkSize];
  WriteUntrustedMark(mark, html.size());
  out.append(mark, sizeof mark);
  out.append(html);
}

namespace {

// Whether untrusted `html` leaves a token open at its end, read as the
// tokenizer reads it.
[[gnu::noinline]] bool leavesTokenOpen(std::string_view html) {
  Tokenizer tokenizer(html);
  tokenizer.dropAttributes();
  while (tokenizer.next() != TokenType::EndOfInput) {
  }
  return tokenizer.endedInsideToken();
}

// Whether `tag`, one start or end tag without quotes, starts a raw-text
// element: the one token it is then runs on.
[[gnu::always_inline]] inline bool startsRawText(std::string_view tag) {
  if (tag[1] == '/') return false;
  const size_t end = tag.size() - 1;
  size_t nameEnd = 1;
  while (nameEnd < end && !ascii::isHtmlSpace(tag[nameEnd]) &&
         tag[nameEnd] != '/') {
    ++nameEnd;
  }
  return isRawTextElementInAnyCase(tag.substr(1, nameEnd - 1));
}

// PreparedUntrustedRunsOn for long HTML that opens with markup (a tag of
// many attributes): each of '>', '"' and '\'' is searched for in turn, with
// memchr's wider search.
[[gnu::noinline]] bool longRunsOn(std::string_view html) {
  const size_t n = html.size();
  const char* const inside = html.data() + 1;
  if (html[n - 1] == '>' && std::memchr(inside, '>', n - 2) == nullptr &&
      std::memchr(inside, '"', n - 2) == nullptr &&
      std::memchr(inside, '\'', n - 2) == nullptr) {
    return startsRawText(html);
  }
  return leavesTokenOpen(html);
}

}  // namespace

bool PreparedUntrustedRunsOn(std::string_view html) {
  if (html.empty() || html[0] != '<' || !opensMarkup(html, 0)) return true;
  const size_t n = html.size();
  if (n >= 128) return longRunsOn(html);
  // One tag without quotes, its first '>' its last byte, is one token that
  // ends where the HTML does.
  if (simd::findFirstOfInShort<'>', '"', '\''>(html, 1) != n - 1 ||
      html[n - 1] != '>') {
    return leavesTokenOpen(html);
  }
  return startsRawText(html);
}

bool AppendPreparedOpeningComments(std::string& out, std::string_view html) {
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
  const size_t length = open.size() + name.size() + close.size();
  std::string out;
  out.reserve(length + (trusted ? 0 : kUntrustedMarkSize));
  if (!trusted) {
    char mark[kUntrustedMarkSize];
    WriteUntrustedMark(mark, length);
    out.append(mark, sizeof mark);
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
