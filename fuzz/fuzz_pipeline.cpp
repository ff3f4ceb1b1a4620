// The whole program's pipeline: Markdown through the engine in the driver's
// fixed configuration, then through the user-generated-content policy. The
// result must hold nothing outside the whitelist and stay within a size
// bound; an engine invariant that fires aborts, which is a finding too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "quorbel_markdown/safe_html.h"

namespace {

// An upper bound on the output size. Linear part: no construct turns one
// input byte into more than about 27 output bytes (a ">" opening a block
// quote writes "<blockquote>\n</blockquote>\n"; a "|" of a table row writes
// a cell with its alignment attribute), and the sanitizer at most quintuples
// what it re-escapes; 64 per byte leaves room. Two constructs repeat text
// that stands elsewhere, so the bound has a term for each:
//   - a reference link writes its definition's address and title (each byte
//     at most 10 bytes once escaped) at every use, and every use ends in "]";
//   - a table row is padded with empty cells (under 32 bytes each) up to the
//     column count of the header, which is at most the most "|" on any line
//     plus one, and each row takes a line.
size_t outputBound(std::string_view in) {
  size_t brackets = 0, lines = 1, pipes = 0, maxPipes = 0;
  for (char c : in) {
    if (c == ']') ++brackets;
    if (c == '|') ++pipes;
    if (c == '\n' || c == '\r') {
      ++lines;
      if (pipes > maxPipes) maxPipes = pipes;
      pipes = 0;
    }
  }
  if (pipes > maxPipes) maxPipes = pipes;
  const size_t n = in.size();
  return 64 * n + 1024 + 16 * n * brackets + 32 * lines * (maxPipes + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string out = quorbel::RenderSafeHtml(input);
  fuzzcheck::checkSanitized(out);
  if (out.size() > outputBound(input)) {
    fuzzcheck::fail("output larger than the size bound", "input of " + std::to_string(size) + " bytes gave " +
                                                              std::to_string(out.size()) + " bytes");
  }
  return 0;
}
