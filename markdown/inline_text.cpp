// Inline handlers for code spans, line breaks, backslash escapes and
// character entities, and the removal of escapes from link addresses.
#include <cstring>

#include "markdown/bytes.h"
#include "markdown/inline_scan.h"
#include "markdown/parser.h"

namespace markdown {

namespace {

// Bytes that a backslash makes literal in running text.
bool isEscapable(unsigned char c) {
  return c != 0 && std::strchr("\\`*_{}[]()#+-.!:|&<>~", c) != nullptr;
}

}  // namespace

size_t codeSpan(parser& p, Buffer& out, std::string_view data, size_t offset) {
  inlineScan& scan = *p.scan;
  const size_t run = scan.backtickRun(offset);
  // The span closes on the first n backticks of the first later run of at
  // least n; a longer closing run leaves its rest to the text after it.
  const size_t close = scan.backtickRunOfAtLeast(offset + run, run);
  if (close == inlineScan::npos) return 0;
  size_t b = offset + run;
  size_t e = close;
  while (b < e && data[b] == ' ') ++b;
  while (e > b && data[e - 1] == ' ') --e;
  if (e > b) p.r->CodeSpan(out, data.substr(b, e - b));
  return close + run - offset;
}

size_t lineBreak(parser& p, Buffer& out, std::string_view data, size_t offset) {
  // Trailing spaces never reach the output, whether or not a break follows.
  size_t kept = out.find_last_not_of(' ');
  out.resize(kept == Buffer::npos ? 0 : kept + 1);
  if ((p.flags & ExtHardLineBreak) ||
      (offset >= 2 && data[offset - 1] == ' ' && data[offset - 2] == ' ')) {
    p.r->LineBreak(out);
    return 1;
  }
  return 0;
}

size_t escape(parser& p, Buffer& out, std::string_view data, size_t offset) {
  if (offset + 1 < data.size()) {
    if (!isEscapable(data[offset + 1])) return 0;
    p.r->NormalText(out, data.substr(offset + 1, 1));
  }
  // A backslash that ends the text disappears.
  return 2;
}

size_t entity(parser& p, Buffer& out, std::string_view data, size_t offset) {
  std::string_view d = data.substr(offset);
  size_t end = byteAt(d, 1) == '#' ? 2 : 1;
  while (end < d.size() && isalnum(d[end])) ++end;
  if (byteAt(d, end) != ';') return 0;
  ++end;
  p.r->Entity(out, d.substr(0, end));
  return end;
}

void unescapeText(Buffer& ob, std::string_view src) {
  size_t i = 0;
  while (i < src.size()) {
    size_t slash = src.find('\\', i);
    if (slash == std::string_view::npos) {
      ob.append(src.substr(i));
      return;
    }
    ob.append(src.substr(i, slash - i));
    if (slash + 1 >= src.size()) return;  // a final backslash is dropped
    ob.push_back(src[slash + 1]);
    i = slash + 2;
  }
}

}  // namespace markdown
