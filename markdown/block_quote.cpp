// Block quotes: lines starting with '>', the markers removed, rendered as
// blocks of their own.
#include <string_view>

#include "markdown/bytes.h"
#include "markdown/parser.h"

namespace markdown {

size_t parser::quote(Buffer& out, std::string_view data) {
  // Walks the quote's lines, handing each one without its marker to `take`;
  // returns the length of the quote. Walked twice, to size the working
  // buffer once: deep quotes copy long text once per level. Lines are
  // views made from the start pointer, without substr's range checks: the
  // walk runs once per line and level of a deep quote.
  const char* const p = data.data();
  const size_t n = data.size();
  const auto walk = [&](auto&& take) {
    size_t beg = 0;
    size_t end = 0;
    while (beg < n) {
      end = nextLine(data, beg);
      const std::string_view line(p + beg, n - beg);
      if (size_t marker = quotePrefix(line); marker > 0) {
        beg += marker;
      } else if (isEmpty(line) > 0) {
        // A blank line stays inside only when another blank line or a
        // marked line follows it; an unmarked text line after it ends the
        // quote, which consumes the blank line.
        const std::string_view rest(p + end, n - end);
        if (rest.empty() || (quotePrefix(rest) == 0 && isEmpty(rest) == 0)) {
          break;
        }
      }
      take(std::string_view(p + beg, end - beg));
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
