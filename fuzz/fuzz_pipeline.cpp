// The whole program's pipeline: Markdown through the engine, then through
// the user-generated-content policy, in the driver's fixed configuration or
// with site options drawn from the input (drawn_options.h). The result must
// hold nothing outside the whitelist as exactly those options widen it, and
// stay within the output bound of the README whatever the options; an
// engine invariant that fires aborts, which is a finding too. Handing the
// engine's HTML to the sanitizer block by block must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "fuzz/drawn_options.h"
#include "markdown/expansion_budget.h"
#include "quorbel_markdown/configuration.h"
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
  const fuzzoptions::Drawn drawn = fuzzoptions::draw(data, size);
  const std::string_view input = drawn.document;
  const std::string out =
      drawn.defaults() ? quorbel::RenderSafeHtml(input) : fuzzoptions::rendererFor(drawn).Render(input);
  fuzzcheck::checkSanitized(out, drawn.markup);
  // Image addresses aside (the proxy is not part of a configuration), the
  // options' configuration renders the same bytes in pieces.
  if (drawn.options.imageProxy.empty()) {
    const auto& configuration = fuzzoptions::builtFor<quorbel::Configuration>(drawn);
    if (configuration.renderInPieces(input) != out) {
      fuzzcheck::fail("the HTML handed over block by block gave other bytes", std::string(input));
    }
  }
  // Repeated text (reference expansion, table padding, and what options
  // add to footnotes and reference images) is budgeted, so no input, however
  // built, may go past the bound the README promises, whatever the options.
  fuzzcheck::checkProgramOutputSize(input.size(), out.size());
  if (drawn.defaults() && out.size() > budgetedOutputBound(input.size())) {
    fuzzcheck::fail("output larger than 26 bytes per input byte and the budgets",
                    "input of " + std::to_string(input.size()) + " bytes gave " + std::to_string(out.size()) +
                        " bytes");
  }
  return 0;
}
