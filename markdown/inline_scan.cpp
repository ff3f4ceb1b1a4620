// Look-ahead over one inline text: each question answered by a direct scan,
// or, once the text is indexed, from sparse tables built in one pass on
// first use: sorted lists of the positions that matter (the bytes asked for,
// the ends of white-space runs, brackets, backtick runs), searched by
// bisection. They take memory in proportion to those positions, not to the
// text, which keeps nested texts, each with its own scan, cheap.
#include "markdown/inline_scan.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "markdown/bytes.h"
#include "markdown/parser.h"
#include "markdown/utf8.h"
#include "text/find_bytes.h"

namespace markdown {

namespace {

// Below this size positions, the codes above them and signed sums fit in 32
// bits.
constexpr size_t indexableSize = INT32_MAX - 16;
constexpr uint32_t noPosition = UINT32_MAX;

bool stopsAt(stopSet stops, unsigned char c) {
  switch (stops) {
    case stopSet::destination:
      return c == ')' || c == '\'' || c == '"';
    case stopSet::title:
      return c == ')';
    case stopSet::tagUrl:
      return c == '>' || c == '\'' || c == '"' || isspace(c);
  }
  return false;
}

// The stop bytes of each stopSet, with the backslash that escapes them.
using destinationStops = simd::byteSet<1, 0, '\\', ')', '\'', '"'>;
using titleStops = simd::byteSet<1, 0, '\\', ')'>;
using tagUrlStops = simd::byteSet<1, 0, '\\', '>', '\'', '"', ' ', '\t',
                                  '\n', '\r', '\f', '\v'>;

// First index >= from holding a stop of `Stops` that no backslash takes
// along (a backslash skips itself and the byte after it); text.size() when
// the text ends first.
template <class Stops>
size_t unescapedStop(std::string_view text, size_t from) {
  const size_t n = text.size();
  size_t i = from;
  while ((i = Stops::find(text, i)) < n && text[i] == '\\') i += 2;
  return i < n ? i : n;
}

// First index >= from holding `a`, `b` or `c`; text.size() if none.
size_t firstOfThree(std::string_view text, unsigned char a, unsigned char b,
                    unsigned char c, size_t from) {
  const size_t n = text.size();
  const char* p = text.data();
  size_t i = from;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(static_cast<char>(a));
  const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
  const __m128i vc = _mm_set1_epi8(static_cast<char>(c));
  for (; i + 16 <= n; i += 16) {
    const __m128i block =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, va),
                                  _mm_cmpeq_epi8(block, vb)),
                     _mm_cmpeq_epi8(block, vc))));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < n; ++i) {
    const unsigned char x = p[i];
    if (x == a || x == b || x == c) return i;
  }
  return n;
}

using bracketBytes = simd::byteSet<1, 0, '[', ']'>;

// Where a walk that starts at `from` with level 1 (the bracket opened just
// before it, from >= 1) reaches level 0: each unescaped '[' counts up, each
// unescaped ']' down. text.size() when the text ends first. Every bracket of
// a block of sixteen bytes is taken from one comparison, so a text dense with
// brackets costs a few instructions per bracket, not a search each.
size_t bracketWalkEnd(std::string_view text, size_t from) {
  const size_t n = text.size();
  const char* p = text.data();
  int level = 1;
  // Takes the bracket at i; true when it closes the walk.
  const auto take = [&](size_t i) {
    if (p[i - 1] == '\\') return false;
    if (p[i] == '[') {
      ++level;
      return false;
    }
    return --level == 0;
  };
  size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    unsigned mask =
        bracketBytes::matches(_mm_loadu_si128(
            reinterpret_cast<const __m128i*>(p + i)));
    for (; mask != 0; mask &= mask - 1) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      if (take(at)) return at;
    }
  }
#endif
  for (; i < n; ++i) {
    if (bracketBytes::contains(static_cast<unsigned char>(p[i])) && take(i)) {
      return i;
    }
  }
  return n;
}

// The opener that a closer pairs with; a quote pairs with itself.
unsigned char openerOf(unsigned char closer) {
  switch (closer) {
    case ')':
      return '(';
    case ']':
      return '[';
    case '}':
      return '{';
    default:
      return closer;
  }
}

size_t bracketIndex(unsigned char closer) {
  return closer == ')' ? 0 : closer == ']' ? 1 : 2;
}

// Index in `list` of the first position >= from (list.size() if none):
// galloping from the last rank found, then bisecting.
template <typename List>
size_t rankFrom(const List& list, size_t from) {
  const size_t n = list.size();
  const size_t h = std::min(list.hint, n);
  size_t lo;
  size_t hi;
  size_t step = 1;
  if (h < n && list[h] < from) {  // further on
    lo = h + 1;
    for (;;) {
      const size_t probe = lo + step - 1;
      if (probe >= n) {
        hi = n;
        break;
      }
      if (list[probe] >= from) {
        hi = probe;
        break;
      }
      lo = probe + 1;
      step *= 2;
    }
  } else {  // here or before
    hi = h;
    for (;;) {
      if (hi < step) {
        lo = 0;
        break;
      }
      const size_t probe = hi - step;
      if (list[probe] < from) {
        lo = probe + 1;
        break;
      }
      hi = probe;
      step *= 2;
    }
  }
  const size_t k = static_cast<size_t>(
      std::lower_bound(list.begin() + lo, list.begin() + hi, from) -
      list.begin());
  list.hint = k;
  return k;
}

// First listed position >= from, or `none`.
template <typename List>
size_t firstFrom(const List& list, size_t from, size_t none) {
  const size_t k = rankFrom(list, from);
  return k == list.size() ? none : list[k];
}

// Start and end of every maximal run of bytes that satisfy `in`.
template <typename In, typename List>
void runsOf(std::string_view text, In in, List& starts, List& ends) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (!in(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    starts.push_back(static_cast<uint32_t>(i));
    while (i < n && in(static_cast<unsigned char>(text[i]))) ++i;
    ends.push_back(static_cast<uint32_t>(i));
  }
}

}  // namespace

// Sorted text positions, with the rank the last search found: searches
// mostly move forward through the text, so they start from there.
struct inlineScan::positions : std::vector<uint32_t> {
  mutable size_t hint = 0;
};

struct inlineScan::tables {
  // Brackets that one closer type balances, in text order, with the balance
  // of openers minus closers before each, and the least balance after any
  // of them on its line up to it.
  struct closerIndex {
    positions at;
    std::vector<int32_t> before;  // one more entry: the balance at the end
    std::vector<int32_t> lineMin;
  };

  std::array<std::optional<positions>, 256> of;  // positions of each byte
  std::optional<positions> whiteStarts, whiteEnds;  // runs of isspace
  std::optional<positions> spaceOrLineFeedEnds;     // runs of ' ' and '\n'
  std::array<std::optional<positions>, 3> unescapedStops;
  // Counted brackets (see closingBracket) and, for each index k, the index
  // one past the bracket where a walk starting before bracket k ends.
  std::optional<positions> brackets;
  std::vector<uint32_t> bracketClose;
  // Backtick runs and the longest run from each on.
  std::optional<positions> runStarts;
  positions runEnds;
  std::vector<uint32_t> longestRunFrom;
  std::array<std::optional<closerIndex>, 3> closers;
  std::optional<positions> caretBrackets;  // starts of "^["
  // Where a byte's key length differs from its byte length, and the sum of
  // those differences before each.
  std::optional<positions> keyAdjustAt;
  std::vector<int64_t> keyAdjustBefore;
  // Memos per (slot, byte of the position), by rank among that byte's
  // positions.
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> memos;
  // References found for long explicit ids, by where the id starts.
  std::unordered_map<size_t, reference*> references;
};

inlineScan::inlineScan(std::string_view text, scanMode mode)
    : text_(text),
      indexed_(mode == scanMode::indexed && text.size() < indexableSize),
      adaptive_(mode == scanMode::adaptive && text.size() < indexableSize),
      budget_(directReadsPerByte * text.size() + 64) {}

inlineScan::~inlineScan() = default;

void inlineScan::spend(size_t bytes) {
  if (!adaptive_ || indexed_) return;
  if (bytes < budget_) {
    budget_ -= bytes;
  } else {
    indexed_ = true;
  }
}

inlineScan::tables& inlineScan::built() {
  if (!tables_) tables_ = std::make_unique<tables>();
  return *tables_;
}

const inlineScan::positions& inlineScan::positionsOf(unsigned char b) {
  std::optional<positions>& list = built().of[b];
  if (!list) {
    list.emplace();
    const char* start = text_.data();
    const char* end = start + text_.size();
    for (const char* p = start;
         (p = static_cast<const char*>(std::memchr(p, b, end - p))) != nullptr;
         ++p) {
      list->push_back(static_cast<uint32_t>(p - start));
    }
  }
  return *list;
}

size_t inlineScan::next(unsigned char b, size_t from) {
  const size_t n = text_.size();
  if (from >= n) return n;
  if (!indexed_) {
    const void* hit = std::memchr(text_.data() + from, b, n - from);
    size_t found =
        hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_.data())
            : n;
    spend(found - from + 1);
    return found;
  }
  return firstFrom(positionsOf(b), from, n);
}

size_t inlineScan::nextOfAny(unsigned char a, unsigned char b,
                             unsigned char c, size_t from) {
  const size_t n = text_.size();
  if (from >= n) return n;
  if (!indexed_) {
    const size_t i = firstOfThree(text_, a, b, c, from);
    spend(i - from + 1);
    return i;
  }
  return std::min({next(a, from), next(b, from), next(c, from)});
}

size_t inlineScan::prev(unsigned char b, size_t at) {
  const size_t n = text_.size();
  if (n == 0) return npos;
  if (at >= n) at = n - 1;
  if (!indexed_) {
    size_t i = at + 1;
    while (i-- > 0 && static_cast<unsigned char>(text_[i]) != b) {
    }
    spend(at - (i == npos ? 0 : i) + 1);
    return i;
  }
  const positions& list = positionsOf(b);
  const size_t k = rankFrom(list, at + 1);
  return k == 0 ? npos : list[k - 1];
}

size_t inlineScan::skipWhite(size_t from) {
  const size_t n = text_.size();
  if (from >= n) return n;
  if (!isspace(text_[from])) return from;
  if (!indexed_) {
    size_t i = from;
    while (i < n && isspace(text_[i])) ++i;
    spend(i - from + 1);
    return i;
  }
  tables& t = built();
  if (!t.whiteStarts) {
    t.whiteStarts.emplace();
    t.whiteEnds.emplace();
    runsOf(text_, [](unsigned char c) { return isspace(c); }, *t.whiteStarts,
           *t.whiteEnds);
  }
  return firstFrom(*t.whiteEnds, from, n);
}

size_t inlineScan::skipSpacesAndLineFeeds(size_t from) {
  const size_t n = text_.size();
  auto in = [](unsigned char c) { return c == ' ' || c == '\n'; };
  if (from >= n) return n;
  if (!in(text_[from])) return from;
  if (!indexed_) {
    size_t i = from;
    while (i < n && in(text_[i])) ++i;
    spend(i - from + 1);
    return i;
  }
  tables& t = built();
  if (!t.spaceOrLineFeedEnds) {
    positions starts;
    t.spaceOrLineFeedEnds.emplace();
    runsOf(text_, in, starts, *t.spaceOrLineFeedEnds);
  }
  return firstFrom(*t.spaceOrLineFeedEnds, from, n);
}

size_t inlineScan::trimWhiteEnd(size_t from, size_t to) {
  to = std::min(to, text_.size());
  if (to <= from || !isspace(text_[to - 1])) return to;
  if (!indexed_) {
    size_t end = to;
    while (end > from && isspace(text_[end - 1])) --end;
    spend(to - end + 1);
    return end;
  }
  skipWhite(to - 1);  // builds the runs of white space
  const positions& starts = *built().whiteStarts;
  // The run that holds to - 1 is the last one starting at or before it.
  return std::max<size_t>(from, starts[rankFrom(starts, to) - 1]);
}

size_t inlineScan::scanUnescaped(stopSet stops, size_t from) {
  const size_t n = text_.size();
  if (from >= n) return n;
  // Started inside a run of backslashes, the pairing of the run is not the
  // one the table assumes (runs walked from their first byte).
  if (!indexed_ || (from > 0 && text_[from - 1] == '\\')) {
    size_t i = 0;
    switch (stops) {
      case stopSet::destination:
        i = unescapedStop<destinationStops>(text_, from);
        break;
      case stopSet::title:
        i = unescapedStop<titleStops>(text_, from);
        break;
      case stopSet::tagUrl:
        i = unescapedStop<tagUrlStops>(text_, from);
        break;
    }
    spend(i < n ? i - from + 1 : n - from);
    return i;
  }
  // A stop byte ends the walk unless the backslashes right before it are
  // odd in number: the last of them then takes it along.
  std::optional<positions>& list =
      built().unescapedStops[static_cast<size_t>(stops)];
  if (!list) {
    list.emplace();
    size_t backslashes = 0;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = text_[i];
      if (stopsAt(stops, c) && backslashes % 2 == 0) {
        list->push_back(static_cast<uint32_t>(i));
      }
      backslashes = c == '\\' ? backslashes + 1 : 0;
    }
  }
  return firstFrom(*list, from, n);
}

size_t inlineScan::closingBracket(size_t from) {
  const size_t n = text_.size();
  if (from == 0 || from >= n) return npos;
  if (!indexed_) {
    const size_t i = bracketWalkEnd(text_, from);
    spend(i < n ? i - from + 1 : n - from);
    return i < n ? i : npos;
  }
  // Over the counted brackets, with s[k] the sum of +1 per '[' and -1 per
  // ']' before bracket k, a walk that starts before bracket k has the level
  // 1 + s[m + 1] - s[k] after bracket m, and s moves by one per bracket. So
  // it stops at the first m whose s[m + 1] drops below s[k]: one "next
  // smaller value" list answers every start.
  tables& t = built();
  if (!t.brackets) {
    t.brackets.emplace();
    std::vector<int32_t> s(1, 0);
    for (size_t i = 0; i < n; ++i) {
      const char c = text_[i];
      if ((c == '[' || c == ']') && (i == 0 || text_[i - 1] != '\\')) {
        t.brackets->push_back(static_cast<uint32_t>(i));
        s.push_back(s.back() + (c == '[' ? 1 : -1));
      }
    }
    const size_t count = t.brackets->size();
    t.bracketClose.assign(count + 1, noPosition);
    std::vector<uint32_t> lower;  // indexes of increasing s, nearest on top
    for (size_t k = count + 1; k-- > 0;) {
      while (!lower.empty() && s[lower.back()] >= s[k]) lower.pop_back();
      if (!lower.empty()) t.bracketClose[k] = lower.back();
      lower.push_back(static_cast<uint32_t>(k));
    }
  }
  const uint32_t after = t.bracketClose[rankFrom(*t.brackets, from)];
  return after == noPosition ? npos : (*t.brackets)[after - 1];
}

const inlineScan::tables& inlineScan::backtickRuns() {
  tables& t = built();
  if (!t.runStarts) {
    t.runStarts.emplace();
    runsOf(text_, [](unsigned char c) { return c == '`'; }, *t.runStarts,
           t.runEnds);
    const size_t runs = t.runEnds.size();
    t.longestRunFrom.assign(runs + 1, 0);
    for (size_t k = runs; k-- > 0;) {
      t.longestRunFrom[k] = std::max<uint32_t>(
          t.runEnds[k] - (*t.runStarts)[k], t.longestRunFrom[k + 1]);
    }
  }
  return t;
}

size_t inlineScan::backtickRun(size_t from) {
  const size_t n = text_.size();
  if (from >= n || text_[from] != '`') return 0;
  if (!indexed_) {
    size_t i = from;
    while (i < n && text_[i] == '`') ++i;
    spend(i - from + 1);
    return i - from;
  }
  const tables& t = backtickRuns();
  // The run holding `from` is the last one starting at or before it.
  return t.runEnds[rankFrom(*t.runStarts, from + 1) - 1] - from;
}

size_t inlineScan::backtickRunOfAtLeast(size_t from, size_t count) {
  const size_t n = text_.size();
  if (count == 0 || from >= n) return npos;
  if (indexed_) {
    if (backtickRun(from) >= count) return from;
    // Otherwise the run must be one that starts after `from`.
    const tables& t = backtickRuns();
    const size_t k = rankFrom(*t.runStarts, from + 1);
    if (t.longestRunFrom[k] < count) return npos;
  }
  // Found, or known to be found: a walk that finds the run ends where it
  // is, so its cost is paid by the bytes the caller consumes.
  const bool known = indexed_;
  const char* const start = text_.data();
  const char* const end = start + n;
  const char* at = start + from;
  while ((at = static_cast<const char*>(std::memchr(at, '`', end - at))) !=
         nullptr) {
    const char* runEnd = at;
    while (runEnd < end && *runEnd == '`') ++runEnd;
    if (static_cast<size_t>(runEnd - at) >= count) {
      return static_cast<size_t>(at - start);
    }
    at = runEnd;
  }
  if (!known) spend(n - from);
  return npos;
}

bool inlineScan::closerHasOpener(size_t at) {
  if (at == 0 || at >= text_.size()) return false;
  const unsigned char closer = text_[at];
  const unsigned char opener = openerOf(closer);
  if (!indexed_) {
    int count = 1;
    bool found = false;
    size_t q = at;
    while (!found && q-- > 0 && text_[q] != '\n') {
      const unsigned char c = text_[q];
      if (opener == closer) {
        found = c == closer;
      } else if (c == closer) {
        ++count;
      } else if (c == opener) {
        found = --count == 0;
      }
    }
    spend(at - (q == npos ? 0 : q) + 1);
    return found;
  }
  const size_t lineFeed = prev('\n', at - 1);
  const size_t lineStart = lineFeed == npos ? 0 : lineFeed + 1;
  if (opener == closer) {
    size_t quote = prev(closer, at - 1);
    return quote != npos && quote >= lineStart;
  }
  // With b[q] the openers minus closers before q, the count after walking
  // back over [q, at) is 1 - (b[at] - b[q]); it moves by at most one per
  // byte, so it reaches 0 on the line exactly when some b[q] with
  // lineStart <= q < at is at most b[at] - 1. Such b[q] are b[lineStart]
  // and the values right after the brackets of the line before at - 1.
  std::optional<tables::closerIndex>& index =
      built().closers[bracketIndex(closer)];
  if (!index) {
    index.emplace();
    int32_t balance = 0;
    size_t lastLineFeed = npos;
    for (size_t i = 0; i < text_.size(); ++i) {
      const unsigned char c = text_[i];
      if (c == '\n') lastLineFeed = i;
      if (c != opener && c != closer) continue;
      const bool sameLine =
          !index->at.empty() &&
          (lastLineFeed == npos || index->at.back() > lastLineFeed);
      index->at.push_back(static_cast<uint32_t>(i));
      index->before.push_back(balance);
      balance += c == opener ? 1 : -1;
      index->lineMin.push_back(
          sameLine ? std::min(index->lineMin.back(), balance) : balance);
    }
    index->before.push_back(balance);
  }
  const positions& list = index->at;
  const size_t first = rankFrom(list, lineStart);  // first bracket on the line
  const size_t last = rankFrom(list, at - 1);      // brackets before at - 1
  int32_t least = index->before[first];
  if (last > first) least = std::min(least, index->lineMin[last - 1]);
  return least <= index->before[rankFrom(list, at)] - 1;
}

bool inlineScan::hasCaretBracket(size_t from, size_t to) {
  to = std::min(to, text_.size());
  if (from + 1 >= to) return false;
  if (!indexed_) {
    size_t i = from;
    while (i + 1 < to && !(text_[i] == '^' && text_[i + 1] == '[')) ++i;
    spend(i - from + 1);
    return i + 1 < to;
  }
  tables& t = built();
  if (!t.caretBrackets) {
    t.caretBrackets.emplace();
    for (uint32_t i : positionsOf('^')) {
      if (i + 1 < text_.size() && text_[i + 1] == '[') {
        t.caretBrackets->push_back(i);
      }
    }
  }
  return firstFrom(*t.caretBrackets, from, text_.size()) + 1 < to;
}

std::string inlineScan::collapsedId(size_t from, size_t to) const {
  std::string id;
  id.reserve(to - from);
  for (size_t i = from; i < to; ++i) {
    if (text_[i] != '\n') {
      id.push_back(text_[i]);
    } else if (i == 0 || text_[i - 1] != ' ') {
      id.push_back(' ');
    }
  }
  return id;
}

size_t inlineScan::collapsedKeyLength(size_t from, size_t to) {
  to = std::min(to, text_.size());
  if (to <= from) return 0;
  if (!indexed_) {
    spend(to - from);
    return referenceKey(collapsedId(from, to)).size();
  }
  tables& t = built();
  if (!t.keyAdjustAt) {
    // Each character's key is made on its own, so the key of a range that
    // starts and ends on character boundaries is its byte length plus the
    // differences of the characters in it: a dropped line feed, a
    // character whose lower case or replacement has another length.
    t.keyAdjustAt.emplace();
    t.keyAdjustBefore.push_back(0);
    const size_t n = text_.size();
    size_t i = 0;
    while (i < n) {
      const unsigned char c = text_[i];
      int64_t difference = 0;
      size_t length = 1;
      if (c == '\n' && i > 0 && text_[i - 1] == ' ') {
        difference = -1;
      } else if (c >= 0x80) {
        length = characterLength(text_, i);
        difference =
            static_cast<int64_t>(referenceKey(text_.substr(i, length)).size()) -
            static_cast<int64_t>(length);
      }
      if (difference != 0) {
        t.keyAdjustAt->push_back(static_cast<uint32_t>(i));
        t.keyAdjustBefore.push_back(t.keyAdjustBefore.back() + difference);
      }
      i += length;
    }
  }
  const int64_t adjust = t.keyAdjustBefore[rankFrom(*t.keyAdjustAt, to)] -
                         t.keyAdjustBefore[rankFrom(*t.keyAdjustAt, from)];
  return static_cast<size_t>(static_cast<int64_t>(to - from) + adjust);
}

std::vector<uint32_t>* inlineScan::memoFor(size_t slot, size_t at) {
  const unsigned char b = text_[at];
  const uint32_t key = static_cast<uint32_t>(slot * 256 + b);
  tables& t = built();
  for (auto& [k, memo] : t.memos) {
    if (k == key) return &memo;
  }
  t.memos.emplace_back(key, std::vector<uint32_t>(positionsOf(b).size(), 0));
  return &t.memos.back().second;
}

size_t inlineScan::recall(size_t slot, size_t at) {
  if (!indexed_ || at >= text_.size()) return unknown;
  const std::vector<uint32_t>& memo = *memoFor(slot, at);
  const uint32_t v = memo[rankFrom(positionsOf(text_[at]), at)];
  return v == 0 ? unknown : v == noPosition ? npos : v - 1;
}

void inlineScan::remember(size_t slot, size_t at, size_t answer) {
  if (!indexed_ || at >= text_.size()) return;
  std::vector<uint32_t>& memo = *memoFor(slot, at);
  memo[rankFrom(positionsOf(text_[at]), at)] =
      answer == npos ? noPosition : static_cast<uint32_t>(answer + 1);
}

bool inlineScan::recallReference(size_t idStart, reference*& found) const {
  if (!tables_) return false;
  auto it = tables_->references.find(idStart);
  if (it == tables_->references.end()) return false;
  found = it->second;
  return true;
}

void inlineScan::rememberReference(size_t idStart, reference* found) {
  built().references[idStart] = found;
}

}  // namespace markdown
