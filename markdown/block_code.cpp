// Indented code: lines starting with four spaces, copied verbatim.
#include <string_view>

#include "markdown/bytes.h"
#include "markdown/parser.h"

namespace markdown {

size_t parser::codePrefix(std::string_view data) const {
  return data.substr(0, 4) == "    " ? 4 : 0;
}

size_t parser::code(Buffer& out, std::string_view data) {
  scratchBuffer workScratch(scratch);
  Buffer& work = workScratch.buffer();
  size_t i = 0;
  while (i < data.size()) {
    size_t beg = i;
    i = nextLine(data, i);
    const bool blank = isEmpty(data.substr(beg, i - beg)) > 0;
    if (codePrefix(data.substr(beg)) > 0) {
      beg += 4;
    } else if (!blank) {
      i = beg;
      break;
    }
    // A blank line gives one line feed, whatever spaces it held.
    if (blank) {
      work.push_back('\n');
    } else {
      work.append(data.substr(beg, i - beg));
    }
  }
  while (!work.empty() && work.back() == '\n') work.pop_back();
  work.push_back('\n');
  r->BlockCode(out, work, {});
  return i;
}

}  // namespace markdown
