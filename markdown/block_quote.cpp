// Block quotes: lines starting with '>', the markers removed, rendered as
// blocks of their own.
#include <string_view>

#include "markdown/bytes.h"
#include "markdown/parser.h"

namespace markdown {

size_t parser::quotePrefix(std::string_view data) const {
  size_t i = 0;
  while (i < 3 && byteAt(data, i) == ' ') ++i;
  if (byteAt(data, i) != '>') return 0;
  ++i;
  if (byteAt(data, i) == ' ') ++i;
  return i;
}

size_t parser::quote(Buffer& out, std::string_view data) {
  // Walks the quote's lines, handing each one without its marker to `take`;
  // returns the length of the quote. Walked twice, to size the working
  // buffer once: deep quotes copy long text once per level.
  const auto walk = [&](auto&& take) {
    size_t beg = 0;
    size_t end = 0;
    while (beg < data.size()) {
      end = nextLine(data, beg);
      if (size_t marker = quotePrefix(data.substr(beg)); marker > 0) {
        beg += marker;
      } else if (isEmpty(data.substr(beg)) > 0) {
        // A blank line stays inside only when another blank line or a
        // marked line follows it; an unmarked text line after it ends the
        // quote, which consumes the blank line.
        std::string_view rest = data.substr(end);
        if (rest.empty() || (quotePrefix(rest) == 0 && isEmpty(rest) == 0)) {
          break;
        }
      }
      take(data.substr(beg, end - beg));
      beg = end;
    }
    return end;
  };
  size_t rawSize = 0;
  walk([&](std::string_view line) { rawSize += line.size(); });
  scratchBuffer rawScratch(scratch);
  Buffer& raw = rawScratch.buffer();
  raw.reserve(rawSize);
  const size_t end = walk([&](std::string_view line) { raw.append(line); });

  scratchBuffer contentsScratch(scratch);
  Buffer& contents = contentsScratch.buffer();
  block(contents, raw);
  r->BlockQuote(out, contents);
  return end;
}

}  // namespace markdown
