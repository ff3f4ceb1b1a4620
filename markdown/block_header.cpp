// Prefix and underlined headers, horizontal rules and the '%' title block.
#include <string>

#include "anchor/anchor.h"
#include "markdown/bytes.h"
#include "markdown/parser.h"
#include "text/find_bytes.h"

namespace markdown {

bool parser::isPrefixHeader(std::string_view data) const {
  if (byteAt(data, 0) != '#') return false;
  if (flags & ExtSpaceHeaders) {
    size_t level = 0;
    while (level < 6 && byteAt(data, level) == '#') ++level;
    return byteAt(data, level) == ' ';
  }
  return true;
}

size_t parser::prefixHeader(Buffer& out, std::string_view data) {
  const size_t size = data.size();
  int level = 0;
  while (level < 6 && byteAt(data, level) == '#') ++level;
  size_t i = static_cast<size_t>(level);
  while (byteAt(data, i) == ' ') ++i;

  // Walk the line once: an explicit id ends the header where its "{#" opens,
  // and then the rest of the line is not even looked at, so a long line of
  // headers with ids, each one a block of its own, stays linear.
  std::string_view id;
  size_t end = size;
  size_t skip = 0;
  size_t j = i;
  // Without header ids only the line feed matters; either way the walk
  // jumps to the bytes that do.
  const bool ids = (flags & ExtHeaderIds) != 0;
  for (; (j = ids ? simd::findFirstOf<'\n', '{'>(data, j)
                  : simd::findFirstOf<'\n'>(data, j)) < size &&
         data[j] != '\n';
       ++j) {
    if (byteAt(data, j + 1) == '#') {
      size_t k = j + 2;
      while (k < size && data[k] != '}' && data[k] != '\n') ++k;
      if (k < size && data[k] == '}') {
        id = data.substr(j + 2, k - j - 2);
        end = j;
        skip = k + 1;
        while (end > 0 && data[end - 1] == ' ') --end;
        break;
      }
      // No closing brace on this line: no later "{#" can find one either.
      j = k;
      break;
    }
  }
  if (skip == 0) {
    while (j < size && data[j] != '\n') ++j;
    end = j;
    skip = j;
  }

  while (end > 0 && data[end - 1] == '#') --end;
  while (end > 0 && data[end - 1] == ' ') --end;
  if (end > i) {
    std::string_view text = data.substr(i, end - i);
    std::string autoId;
    if (id.empty() && (flags & ExtAutoHeaderIds)) {
      autoId = anchor::Create(text);
      id = autoId;
    }
    r->Header(
        out,
        [&]() {
          parseInline(out, text);
          return true;
        },
        level, id);
  }
  return skip;
}

int parser::isUnderlinedHeader(std::string_view data) const {
  const unsigned char c = byteAt(data, 0);
  if (c != '=' && c != '-') return 0;
  size_t i = 1;
  while (byteAt(data, i) == c) ++i;
  while (byteAt(data, i) == ' ') ++i;
  if (byteAt(data, i) != '\n') return 0;
  return c == '=' ? 1 : 2;
}

bool parser::isHRule(std::string_view data) const {
  size_t i = 0;
  while (i < 3 && byteAt(data, i) == ' ') ++i;
  const unsigned char c = byteAt(data, i);
  if (c != '*' && c != '-' && c != '_') return false;
  size_t count = 0;
  for (; i < data.size() && data[i] != '\n'; ++i) {
    if (data[i] == static_cast<char>(c)) {
      ++count;
    } else if (data[i] != ' ') {
      return false;
    }
  }
  return count >= 3;
}

size_t parser::titleBlock(Buffer& out, std::string_view data, bool) {
  if (byteAt(data, 0) != '%') return 0;
  size_t end = 0;
  while (end < data.size() && data[end] == '%') {
    end = nextLine(data, end);
  }
  // The line feed of the last title line is left for the dispatcher.
  if (data[end - 1] == '\n') --end;
  r->TitleBlock(out, data.substr(0, end));
  return end;
}

}  // namespace markdown
