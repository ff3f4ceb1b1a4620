// The inline loop: plain runs go to NormalText, trigger bytes to handlers.
#include <utility>

#include "markdown/inline_scan.h"
#include "markdown/parser.h"

namespace markdown {

namespace {

// Makes `scan` the parser's look-ahead for the duration of one inline pass
// and gives the enclosing pass its own back afterwards.
class scanScope {
 public:
  scanScope(parser& p, inlineScan& scan)
      : p_(p), enclosing_(std::exchange(p.scan, &scan)) {}
  ~scanScope() { p_.scan = enclosing_; }
  scanScope(const scanScope&) = delete;
  scanScope& operator=(const scanScope&) = delete;

 private:
  parser& p_;
  inlineScan* enclosing_;
};

}  // namespace

void parser::parseInline(Buffer& out, std::string_view data) {
  if (nesting >= maxNesting) return;
  ++nesting;
  inlineScan textScan(data);
  scanScope scope(*this, textScan);
  size_t i = 0;
  size_t end = 0;
  while (i < data.size()) {
    // The plain run ends at the next byte that has a handler. A search
    // starts past a byte known to have none, so a trigger right at `end`
    // (after a refused one, as in "[[[[") costs no search.
    while (end < data.size() &&
           inlineCallback[static_cast<unsigned char>(data[end])] == nullptr) {
      end = inlineTriggers::find(data, end + 1);
    }
    // An empty run writes nothing and costs a call.
    if (end > i) r->NormalText(out, data.substr(i, end - i));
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
