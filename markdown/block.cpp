// The block dispatcher and the paragraph rule, its fallback.
#include <array>
#include <string>
#include <string_view>

#include "anchor/anchor.h"
#include "markdown/bytes.h"
#include "markdown/invariant.h"
#include "markdown/parser.h"

namespace markdown {

namespace {

// Bytes that may start a line that is empty or ends a paragraph (an
// underline, an HTML block, a header, a rule, a list item, a quote, code):
// a line starting with any other byte, as most do, needs none of the tests.
constexpr std::array<bool, 256> kMayEndParagraph = [] {
  std::array<bool, 256> may{};
  for (unsigned char c : std::string_view(" \t\n=-<#*_+>0123456789")) {
    may[c] = true;
  }
  return may;
}();

// Bytes that may start a block other than a table or a paragraph (a
// header, HTML, a title block, a blank line, code, a fence, a rule, a quote,
// a list): a block starting with any other byte is one of those two.
constexpr std::array<bool, 256> kMayStartMarkedBlock = [] {
  std::array<bool, 256> may{};
  for (unsigned char c :
       std::string_view(" \t\n#<%`~*-_>+0123456789")) {
    may[c] = true;
  }
  return may;
}();

}  // namespace

size_t parser::isEmpty(std::string_view data) const {
  if (data.empty()) return 0;
  for (size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    if (c == '\n') return i + 1;
    if (c != ' ' && c != '\t') return 0;
  }
  return data.size() + 1;
}

void parser::block(Buffer& out, std::string_view data) {
  if (data.empty() || data.back() != '\n') {
    invariantFailure("block input is missing terminating newline");
  }
  if (nesting >= maxNesting) return;
  ++nesting;
  const std::string_view document = data;
  while (!data.empty()) {
    const unsigned char first = static_cast<unsigned char>(data[0]);
    size_t n = 0;
    if (kMayStartMarkedBlock[first]) {
      if (isPrefixHeader(data)) {
        n = prefixHeader(out, data);
      }
      if (n == 0 && first == '<') n = html(out, data, true);
      if (n == 0 && (flags & ExtTitleblock) && first == '%') {
        n = titleBlock(out, data, true);
      }
      if (n == 0) n = isEmpty(data);
      if (n == 0 && codePrefix(data) > 0) n = code(out, data);
      if (n == 0 && (flags & ExtFencedCode)) n = fencedCode(out, data, true);
      if (n == 0 && isHRule(data)) {
        r->HRule(out);
        n = data.find('\n');
      }
      if (n == 0 && quotePrefix(data) > 0) n = quote(out, data);
    }
    if (n == 0 && (flags & ExtTables)) n = table(out, data);
    if (kMayStartMarkedBlock[first]) {
      if (n == 0 && uliPrefix(data) > 0) n = list(out, data, 0);
      if (n == 0 && oliPrefix(data) > 0) n = list(out, data, ListTypeOrdered);
    }
    if (n == 0) n = paragraph(out, data);
    // Every rule above consumes at least one byte once it applies; the guard
    // keeps the loop finite should one ever report nothing.
    if (n == 0) n = nextLine(data, 0);
    data.remove_prefix(n < data.size() ? n : data.size());
    handOver(out);
  }
  // The look-ahead tables of this document die with this call, so storage
  // reused for a later document can never meet stale tables.
  indexes.forget(document);
  --nesting;
}

size_t parser::paragraph(Buffer& out, std::string_view data) {
  size_t prev = 0;
  size_t line = 0;
  size_t i = 0;
  while (i < data.size()) {
    prev = line;
    line = i;
    if (!kMayEndParagraph[static_cast<unsigned char>(data[i])]) {
      i = nextLine(data, i);
      continue;
    }
    std::string_view current = data.substr(i);

    if (size_t n = isEmpty(current); n > 0) {
      renderParagraph(out, data.substr(0, i));
      return i + n;
    }

    if (i > 0) {
      if (int level = isUnderlinedHeader(current); level > 0) {
        renderParagraph(out, data.substr(0, prev));
        std::string_view text = data.substr(prev, i - 1 - prev);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        std::string id;
        if (flags & ExtAutoHeaderIds) id = anchor::Create(text);
        r->Header(
            out,
            [&]() {
              parseInline(out, text);
              return true;
            },
            level, id);
        return i + current.find('\n');
      }

      // The first line never ends here: the dispatcher already tried the
      // same rules on it.
      if ((flags & ExtLaxHtmlBlocks) && current[0] == '<' &&
          html(out, current, false) > 0) {
        renderParagraph(out, data.substr(0, i));
        return i;
      }
      if (isPrefixHeader(current) || isHRule(current)) {
        renderParagraph(out, data.substr(0, i));
        return i;
      }
      if ((flags & ExtNoEmptyLineBeforeBlock) &&
          (uliPrefix(current) > 0 || oliPrefix(current) > 0 ||
           quotePrefix(current) > 0 || codePrefix(current) > 0)) {
        renderParagraph(out, data.substr(0, i));
        return i;
      }
    }
    i = nextLine(data, i);
  }
  renderParagraph(out, data.substr(0, i));
  return i;
}

void parser::renderParagraph(Buffer& out, std::string_view data) {
  if (data.empty()) return;
  size_t beg = 0;
  while (beg < data.size() && data[beg] == ' ') ++beg;
  size_t end = data.size() - 1;
  while (end > beg && data[end - 1] == ' ') --end;
  if (end < beg) end = beg;
  std::string_view text = data.substr(beg, end - beg);
  r->Paragraph(out, [&]() {
    parseInline(out, text);
    return true;
  });
}

}  // namespace markdown
