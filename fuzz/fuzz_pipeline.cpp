// The whole program's pipeline: Markdown through the engine in the driver's
// fixed configuration, then through the user-generated-content policy. The
// result must hold nothing outside the whitelist and stay within the output
// bound of the README; an engine invariant that fires aborts, which is a
// finding too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "markdown/expansion_budget.h"
#include "quorbel_markdown/safe_html.h"

namespace {

// A tighter bound that checks the reasoning behind the promise: without the
// repeated text, no construct writes more than 25 bytes per input byte (a
// "|" that makes a centred cell, "<td align="center"></td>" and a line feed),
// and the sanitizer only shrinks the engine's escapes; repeated text adds at
// most the reference budget (weighted by the most each byte can become) and
// 25 bytes per padded cell. 26 per byte and 1 KiB leave room for the markup
// of a short document. Past the budgets' floors this is 30.2 bytes per input
// byte, inside the promise's 32.
size_t budgetedOutputBound(size_t n) {
  const markdown::expansionBudgets budgets(n);
  return 26 * n + 1024 + budgets.references.left() + 25 * budgets.paddedCells.left();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string out = quorbel::RenderSafeHtml(input);
  fuzzcheck::checkSanitized(out);
  // Repeated text (reference expansion, table padding) is budgeted, so no
  // input, however built, may go past the bound the README promises.
  fuzzcheck::checkProgramOutputSize(size, out.size());
  if (out.size() > budgetedOutputBound(size)) {
    fuzzcheck::fail("output larger than 26 bytes per input byte and the budgets",
                    "input of " + std::to_string(size) + " bytes gave " + std::to_string(out.size()) + " bytes");
  }
  return 0;
}
