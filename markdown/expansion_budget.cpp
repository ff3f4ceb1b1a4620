// Sizes and costs of the expansion budgets.
#include "markdown/expansion_budget.h"

#include <algorithm>

#include "markdown/bytes.h"

namespace markdown {

namespace {

// The most one byte of a link address or title can become once the renderer
// and the sanitizer have escaped it.
constexpr size_t weight(unsigned char c) {
  if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
      c == '/') {
    return 1;
  }
  return c == 0 ? 9 : 5;
}

}  // namespace

size_t referenceCost(std::string_view link, std::string_view title) {
  size_t cost = 0;
  for (char c : link) cost += weight(static_cast<unsigned char>(c));
  for (char c : title) cost += weight(static_cast<unsigned char>(c));
  return cost;
}

size_t footnoteCost(std::string_view name, std::string_view contents) {
  return contents.size() + 4 * name.size() + 16;
}

expansionBudgets::expansionBudgets(size_t inputSize,
                                   const LaterGrowth& laterGrowth)
    : growth(laterGrowth),
      references(std::max(inputSize, kReferenceBudgetFloor)),
      paddedCells(std::max(inputSize / kInputBytesPerPaddedCell,
                           kPaddedCellsFloor)),
      footnotes(std::max(kFootnoteBudgetPerInputByte * inputSize,
                         kFootnoteBudgetFloor)) {}

}  // namespace markdown
