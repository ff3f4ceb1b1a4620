// Look-up tables over one block document, for the block rules that search
// ahead for a closing line (a closing fence, an HTML block's closing tag, the
// end of a comment). Searched afresh at every block start, many unclosed
// openers would each rescan the rest of the document; a table built by one
// scan on first need answers every later search by binary search instead.
//
// A document is the byte string given to one `block` call, or the raw input
// of the first pass. Rules see it through suffix views that all end where it
// ends, so a document is known by the address just past its last byte. The
// `block` call (or the first pass) that owns a document forgets its tables
// when it returns, so a later document at the same address starts afresh.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace markdown {

// A qualifying closing found by a scan: where it starts and the end of the
// construct it closes.
struct closingAt {
  const char* start;
  const char* end;
};

// First closing in `closings` (in text order) that starts at or after `from`,
// or nullptr.
inline const closingAt* firstClosingFrom(const std::vector<closingAt>& closings,
                                         const char* from) {
  auto it = std::lower_bound(
      closings.begin(), closings.end(), from,
      [](const closingAt& c, const char* p) { return c.start < p; });
  return it == closings.end() ? nullptr : &*it;
}

struct documentIndex {
  // Closing fence lines by marker (run length * 2, +1 for '~'); the end is
  // that of the line with its line break. Covers the document from `fencesFrom`.
  const char* fencesFrom = nullptr;
  std::unordered_map<size_t, std::vector<closingAt>> fenceClosings;
  // Bytes that searches for a closing fence may still read directly before
  // the table above is built; set on the first search.
  std::optional<size_t> fenceReadsLeft;

  // Closing tags "</name>" that may end an HTML block, by tag name; the end
  // is that of the block. Covers the document from `htmlFrom`.
  const char* htmlFrom = nullptr;
  std::unordered_map<std::string_view, std::vector<closingAt>> htmlClosings;

  // Every "-->" (start at its '>'); covers the document from `commentsFrom`.
  const char* commentsFrom = nullptr;
  std::vector<closingAt> commentEnds;
};

class documentIndexes {
 public:
  // The tables of the document that `view` is a suffix of.
  documentIndex& of(std::string_view view) {
    return byEnd_[view.data() + view.size()];
  }
  // Drops the tables of `document`; call before releasing its storage.
  void forget(std::string_view document) {
    if (!byEnd_.empty()) byEnd_.erase(document.data() + document.size());
  }

 private:
  std::unordered_map<const char*, documentIndex> byEnd_;
};

}  // namespace markdown
