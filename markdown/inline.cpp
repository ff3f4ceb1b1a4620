// The inline loop: plain runs go to NormalText, trigger bytes to handlers.
#include "markdown/parser.h"

namespace markdown {

void parser::parseInline(Buffer& out, std::string_view data) {
  if (nesting >= maxNesting) return;
  ++nesting;
  size_t i = 0;
  size_t end = 0;
  while (i < data.size()) {
    while (end < data.size() &&
           inlineCallback[static_cast<unsigned char>(data[end])] == nullptr) {
      ++end;
    }
    r->NormalText(out, data.substr(i, end - i));
    if (end >= data.size()) break;
    i = end;
    inlineParser handler = inlineCallback[static_cast<unsigned char>(data[i])];
    size_t consumed = handler(*this, out, data, i);
    if (consumed == 0) {
      end = i + 1;  // the trigger byte starts the next plain run
    } else {
      i += consumed;
      end = i;
    }
  }
  --nesting;
}

}  // namespace markdown
