// Look-ahead over one inline text.
//
// Several inline handlers look far past their trigger byte: for a closing
// delimiter, the bracket that ends a link text, a '>' or a run of backticks.
// Rescanning at every trigger makes a text full of unmatched openers cost
// time quadratic in its length. An inlineScan answers those questions for one
// text. It scans directly at first, which is cheapest for ordinary text; once
// the direct scans have read a few times the text's length, the text is
// indexed: each question gets a sorted list of the positions that matter to
// it, built on first use in one pass, and callers memoise their walks per
// position, so every later answer is a short search instead of a scan. Both
// ways give the same answers.
//
// The inline loop makes one per text it parses (parser::scan).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace markdown {

struct reference;

// Byte sets at which scanUnescaped stops.
enum class stopSet {
  destination,  // ')', '\'', '"': end of a link destination
  title,        // ')': end of a link title
  tagUrl,       // '>', '\'', '"' or white space: end of a URL in a tag
};

// The walks that handlers memoise with recall and remember. An emphasis walk
// has one slot per delimiter: its base, + 1 for '_', + 2 for '~'.
namespace memoSlot {
constexpr size_t closerSearch = 0;    // candidate closing delimiters
constexpr size_t singleEmphasis = 3;  // closers of single emphasis
constexpr size_t doubleEmphasis = 6;  // closers of double emphasis
constexpr size_t tripleEmphasis = 9;  // closers of triple emphasis
constexpr size_t anchorMatch = 12;    // anchor elements written in the text
constexpr size_t count = 13;
}  // namespace memoSlot

// How an inlineScan answers: switching to tables when direct scanning gets
// expensive, or always one way (to compare the two).
enum class scanMode { adaptive, direct, indexed };

class inlineScan {
 public:
  static constexpr size_t npos = std::string_view::npos;
  // What recall gives for a position nothing was remembered for.
  static constexpr size_t unknown = npos - 1;
  // Bytes per text byte that direct scans may read before an adaptive scan
  // indexes its text.
  static constexpr size_t directReadsPerByte = 4;

  // Texts of 2 GiB and more are always scanned directly.
  explicit inlineScan(std::string_view text,
                      scanMode mode = scanMode::adaptive);
  ~inlineScan();
  inlineScan(const inlineScan&) = delete;
  inlineScan& operator=(const inlineScan&) = delete;

  std::string_view text() const { return text_; }
  bool indexed() const { return indexed_; }

  // First index >= from holding `b`; text().size() when there is none.
  size_t next(unsigned char b, size_t from);
  // First index >= from holding `a`, `b` or `c`; text().size() if none.
  size_t nextOfAny(unsigned char a, unsigned char b, unsigned char c,
                   size_t from);
  // Last index <= at holding `b`; npos when there is none.
  size_t prev(unsigned char b, size_t at);
  // First index >= from whose byte is not white space (isspace).
  size_t skipWhite(size_t from);
  // First index >= from whose byte is neither a space nor a line feed.
  size_t skipSpacesAndLineFeeds(size_t from);
  // End of text[from, to) once its trailing white space is cut off.
  size_t trimWhiteEnd(size_t from, size_t to);
  // First index >= from holding a byte of `stops`, where a backslash skips
  // itself and the byte after it; text().size() when the text ends first.
  // Fastest when the byte before `from` is no backslash.
  size_t scanUnescaped(stopSet stops, size_t from);

  // Index of the ']' that closes a bracket opened just before `from`
  // (from >= 1): a walk that counts '[' up and ']' down, skipping every byte
  // preceded by a backslash, stops where the count reaches zero. npos when
  // the text ends first.
  size_t closingBracket(size_t from);

  // Number of backticks in the run that starts at `from`.
  size_t backtickRun(size_t from);
  // Start of the first run of at least n backticks at or after `from`,
  // counting a run from `from` on even when it began before; npos if none.
  size_t backtickRunOfAtLeast(size_t from, size_t n);

  // Whether the closer at `at` (one of ) ] } " ') has an opener earlier on
  // its line: walking back from at - 1 with a count of 1, each copy of the
  // closer adds 1 and each opener ( [ { takes 1 away; a quote is its own
  // opener and the first earlier copy ends the walk. True when the count
  // reaches 0 before a line feed or the start of the text.
  bool closerHasOpener(size_t at);

  // Whether "^[" starts at an index i with from <= i and i + 1 < to.
  bool hasCaretBracket(size_t from, size_t to);

  // text[from, to) with every line feed made a space, or dropped when the
  // byte before it is a space: how a link text that spans lines names a
  // reference.
  std::string collapsedId(size_t from, size_t to) const;
  // Byte length of referenceKey(collapsedId(from, to)). The bytes at
  // from - 1 and at `to` must be ASCII, so that the range starts and ends on
  // character boundaries.
  size_t collapsedKeyLength(size_t from, size_t to);

  // Memo of the caller's walks, one per memoSlot, keyed by positions; the
  // byte at a position picks the table it goes in, so callers key by the
  // bytes they look for (delimiters, backticks, brackets). An answer is a
  // position, a small code above the text's size, or npos. A text scanned
  // directly remembers nothing.
  size_t recall(size_t slot, size_t at);
  void remember(size_t slot, size_t at, size_t answer);

  // A forward search that a handler repeats from later and later positions
  // of the text, remembered as the first hit `first` at or after `from`
  // (npos: none): asked again from any f with from <= f <= first, the
  // answer is `first` without a search. One per memoSlot.
  struct searchHint {
    size_t from;
    size_t first;
  };
  // The hint stored for `slot`, or nullptr before the first store.
  const searchHint* hint(size_t slot) const {
    return (hintsStored_ >> slot) & 1 ? &hints_[slot] : nullptr;
  }
  void storeHint(size_t slot, searchHint stored) {
    hints_[slot] = stored;
    hintsStored_ |= uint32_t{1} << slot;
  }

  // Memo of reference lookups keyed by where the id starts, for ids whose
  // end is fixed by their start. `found` may be null (no such reference).
  bool recallReference(size_t idStart, reference*& found) const;
  void rememberReference(size_t idStart, reference* found);

 private:
  struct tables;
  tables& built();
  struct positions;
  // Sorted positions of `b` in the text.
  const positions& positionsOf(unsigned char b);
  std::vector<uint32_t>* memoFor(size_t slot, size_t at);
  const tables& backtickRuns();
  // Counts bytes read by a direct scan; an adaptive scan over its budget
  // answers from tables from then on.
  void spend(size_t bytes);

  std::string_view text_;
  bool indexed_;
  bool adaptive_;
  size_t budget_;
  // Left unset until stored: most texts never need one.
  uint32_t hintsStored_ = 0;
  std::array<searchHint, memoSlot::count> hints_;
  // Built on first need; a text that needs no table never allocates.
  std::unique_ptr<tables> tables_;
};

}  // namespace markdown
