// Budgets that keep one conversion's output and work linear in its input.
//
// A few constructs write again text that stands once in the input: every use
// of a link reference writes its definition's destination and title, every
// short table row is padded with empty cells up to the header's width, every
// reference to a footnote renders the footnote's contents once more in the
// list at the end. Left alone, a short document could make gigabytes of
// output that way. Each repetition therefore draws on a budget sized from the
// input; a construct the budget can no longer pay for is read as if it were
// not there: the reference as undefined, the table as ended before the row,
// the footnote reference as unknown. Hand-written documents stay far inside
// every budget, so their output is unchanged.
#pragma once

#include <cstddef>
#include <string_view>

#include "markdown/markdown.h"

namespace markdown {

// An amount that is spent down and never goes below zero.
class budget {
 public:
  explicit budget(size_t amount) : left_(amount) {}

  // Spends `cost` and returns true when that much is left; otherwise spends
  // nothing and returns false.
  bool take(size_t cost) {
    if (cost > left_) return false;
    left_ -= cost;
    return true;
  }
  // Gives back what a take paid for and the construct did not use.
  void refund(size_t cost) { left_ += cost; }
  size_t left() const { return left_; }

 private:
  size_t left_;
};

// Reference expansion: the weighted bytes (referenceCost) of destinations and
// titles that reference links and images may write, per document: the input's
// size, and at least this much.
constexpr size_t kReferenceBudgetFloor = 100'000;

// Empty cells added to short table rows, per document: one per this many
// input bytes, and at least kPaddedCellsFloor.
constexpr size_t kInputBytesPerPaddedCell = 8;
constexpr size_t kPaddedCellsFloor = 4096;

// Footnote contents rendered in the footnote list, with the names and markup
// written for them (footnoteCost), per document: this many times the input's
// size, and at least kFootnoteBudgetFloor.
constexpr size_t kFootnoteBudgetPerInputByte = 4;
constexpr size_t kFootnoteBudgetFloor = 100'000;

// What one use of a reference costs: each byte of its destination and title
// counted as the most it can become in the program's output. ASCII letters,
// digits and "-._~/" stay one byte; a NUL becomes U+FFFD percent-escaped,
// nine bytes; any other byte at most five ("&#39;", "&amp;", "%C3").
size_t referenceCost(std::string_view link, std::string_view title);

// What one footnote reference costs: the contents rendered again in the
// list, the anchor name written with the reference and with the item (twice
// each, with return links), and a fixed part for the markup around them.
size_t footnoteCost(std::string_view name, std::string_view contents);

// The budgets of one conversion, sized from its input's length, with what
// the later stages add (LaterGrowth, markdown.h) charged to the constructs
// it grows.
struct expansionBudgets {
  explicit expansionBudgets(size_t inputSize, const LaterGrowth& growth = {});

  // What one use of a reference as an image costs, `cost` being the
  // reference's referenceCost.
  size_t imageUseCost(size_t cost) const {
    return growth.perReferenceImage == 0
               ? cost
               : 2 * cost + growth.perReferenceImage;
  }
  // footnoteCost, with what the later stages add to a footnote.
  size_t footnoteUseCost(std::string_view name,
                         std::string_view contents) const {
    return footnoteCost(name, contents) + growth.perFootnote;
  }

  LaterGrowth growth;
  budget references;   // weighted bytes, see referenceCost
  budget paddedCells;  // empty cells added to short table rows
  budget footnotes;    // see footnoteCost
};

}  // namespace markdown
