// Look-ahead over one inline text: each question answered by a direct scan,
// or, for an indexed text, by a table built in one pass on first use.
#include "markdown/inline_scan.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "markdown/bytes.h"
#include "markdown/parser.h"

namespace markdown {

namespace {

// A fixed-size array of table entries. It is either filled whole after
// allocation, or allocated zeroed, which for large sizes takes pages the
// system already zeroed, so a sparse memo only pays for the pages it uses.
template <typename T>
class flatTable {
 public:
  bool empty() const { return data_ == nullptr; }
  void allocate(size_t n) { reset(std::malloc(std::max<size_t>(n, 1) * sizeof(T))); }
  void allocateZeroed(size_t n) { reset(std::calloc(std::max<size_t>(n, 1), sizeof(T))); }
  T& operator[](size_t i) { return data_.get()[i]; }
  T operator[](size_t i) const { return data_.get()[i]; }

 private:
  struct release {
    void operator()(T* p) const { std::free(p); }
  };
  void reset(void* memory) {
    if (memory == nullptr) throw std::bad_alloc();
    data_.reset(static_cast<T*>(memory));
  }
  std::unique_ptr<T, release> data_;
};

using table = flatTable<uint32_t>;

// Below this size positions, the sentinels above them and the signed prefix
// sums all fit in 32 bits.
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

// Length of the character at s[i] as referenceKey reads it: a valid UTF-8
// sequence, or one byte that starts none.
size_t characterLength(std::string_view s, size_t i) {
  if (static_cast<unsigned char>(s[i]) < 0x80) return 1;
  utf8proc_int32_t cp;
  utf8proc_ssize_t n = utf8proc_iterate(
      reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
      static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  return n > 0 ? static_cast<size_t>(n) : 1;
}

// A table of the first index >= i whose byte satisfies `hit`, size() if none.
template <typename Hit>
table nextWhere(std::string_view text, Hit hit) {
  const size_t n = text.size();
  table v;
  v.allocate(n + 1);
  v[n] = static_cast<uint32_t>(n);
  for (size_t i = n; i-- > 0;) {
    v[i] = hit(static_cast<unsigned char>(text[i])) ? static_cast<uint32_t>(i)
                                                     : v[i + 1];
  }
  return v;
}

}  // namespace

struct inlineScan::tables {
  // Tables per byte value, reached through a slot number (0: not built).
  std::array<uint16_t, 256> nextSlot{};
  std::vector<table> nextOf;
  std::array<uint16_t, 256> prevSlot{};
  std::vector<table> prevOf;
  // Tables for nextOfAny, by their three bytes.
  std::vector<std::pair<uint32_t, table>> nextOfAny;
  table nonWhite;
  table nonSpaceOrLineFeed;
  table trimmedEnd;  // end of text[0, i) without its trailing white space
  std::array<table, 3> unescapedStop;
  table bracketClose;  // see closingBracket
  table runLength;     // backticks from i on
  table longestRun;    // longest runLength at or after i
  // Per closer ) ] }: balance of openers minus closers before i, and its
  // least value over the line up to i.
  std::array<flatTable<int32_t>, 3> closerBalance;
  std::array<flatTable<int32_t>, 3> closerLineMin;
  table caretBracket;
  table keyLength;  // collapsed key bytes of text[0, i)
  std::array<table, memoSlot::count> memo;
};

inlineScan::inlineScan(std::string_view text, scanMode mode)
    : text_(text),
      indexed_(mode == scanMode::indexed && text.size() < indexableSize),
      adaptive_(mode == scanMode::adaptive && text.size() < indexableSize),
      budget_(directReadsPerByte * text.size() + 64) {}

void inlineScan::spend(size_t bytes) {
  if (!adaptive_ || indexed_) return;
  if (bytes < budget_) {
    budget_ -= bytes;
  } else {
    indexed_ = true;
  }
}

inlineScan::~inlineScan() = default;

inlineScan::tables& inlineScan::built() {
  if (!tables_) tables_ = std::make_unique<tables>();
  return *tables_;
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
  tables& t = built();
  uint16_t& slot = t.nextSlot[b];
  if (slot == 0) {
    t.nextOf.push_back(
        nextWhere(text_, [b](unsigned char c) { return c == b; }));
    slot = static_cast<uint16_t>(t.nextOf.size());
  }
  return t.nextOf[slot - 1][from];
}

size_t inlineScan::nextOfAny(unsigned char a, unsigned char b,
                             unsigned char c, size_t from) {
  const size_t n = text_.size();
  if (from >= n) return n;
  if (!indexed_) {
    size_t i = from;
    while (i < n && text_[i] != static_cast<char>(a) &&
           text_[i] != static_cast<char>(b) &&
           text_[i] != static_cast<char>(c)) {
      ++i;
    }
    spend(i - from + 1);
    return i;
  }
  tables& t = built();
  const uint32_t key = a | b << 8 | c << 16;
  for (auto& [bytes, v] : t.nextOfAny) {
    if (bytes == key) return v[from];
  }
  t.nextOfAny.emplace_back(key, nextWhere(text_, [a, b, c](unsigned char x) {
                             return x == a || x == b || x == c;
                           }));
  return t.nextOfAny.back().second[from];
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
  tables& t = built();
  uint16_t& slot = t.prevSlot[b];
  if (slot == 0) {
    table v;
    v.allocate(n);
    uint32_t last = noPosition;
    for (size_t i = 0; i < n; ++i) {
      if (static_cast<unsigned char>(text_[i]) == b) {
        last = static_cast<uint32_t>(i);
      }
      v[i] = last;
    }
    t.prevOf.push_back(std::move(v));
    slot = static_cast<uint16_t>(t.prevOf.size());
  }
  uint32_t found = t.prevOf[slot - 1][at];
  return found == noPosition ? npos : found;
}

size_t inlineScan::skipWhite(size_t from) {
  const size_t n = text_.size();
  if (from >= n) return n;
  if (!indexed_) {
    size_t i = from;
    while (i < n && isspace(text_[i])) ++i;
    spend(i - from + 1);
    return i;
  }
  tables& t = built();
  if (t.nonWhite.empty()) {
    t.nonWhite = nextWhere(text_, [](unsigned char c) { return !isspace(c); });
  }
  return t.nonWhite[from];
}

size_t inlineScan::skipSpacesAndLineFeeds(size_t from) {
  const size_t n = text_.size();
  if (from >= n) return n;
  if (!indexed_) {
    size_t i = from;
    while (i < n && (text_[i] == ' ' || text_[i] == '\n')) ++i;
    spend(i - from + 1);
    return i;
  }
  tables& t = built();
  if (t.nonSpaceOrLineFeed.empty()) {
    t.nonSpaceOrLineFeed = nextWhere(
        text_, [](unsigned char c) { return c != ' ' && c != '\n'; });
  }
  return t.nonSpaceOrLineFeed[from];
}

size_t inlineScan::trimWhiteEnd(size_t from, size_t to) {
  to = std::min(to, text_.size());
  if (to <= from) return to;
  if (!indexed_) {
    size_t end = to;
    while (end > from && isspace(text_[end - 1])) --end;
    spend(to - end + 1);
    return end;
  }
  tables& t = built();
  if (t.trimmedEnd.empty()) {
    const size_t n = text_.size();
    t.trimmedEnd.allocate(n + 1);
    t.trimmedEnd[0] = 0;
    for (size_t i = 1; i <= n; ++i) {
      t.trimmedEnd[i] = isspace(text_[i - 1]) ? t.trimmedEnd[i - 1]
                                              : static_cast<uint32_t>(i);
    }
  }
  return std::max<size_t>(from, t.trimmedEnd[to]);
}

size_t inlineScan::scanUnescaped(stopSet stops, size_t from) {
  const size_t n = text_.size();
  if (from >= n) return n;
  if (!indexed_) {
    size_t i = from;
    while (i < n) {
      if (text_[i] == '\\') {
        i += 2;
      } else if (stopsAt(stops, text_[i])) {
        spend(i - from + 1);
        return i;
      } else {
        ++i;
      }
    }
    spend(n - from);
    return n;
  }
  table& v = built().unescapedStop[static_cast<size_t>(stops)];
  if (v.empty()) {
    v.allocate(n + 2);
    v[n] = v[n + 1] = static_cast<uint32_t>(n);
    for (size_t i = n; i-- > 0;) {
      if (text_[i] == '\\') {
        v[i] = v[i + 2];
      } else {
        v[i] = stopsAt(stops, text_[i]) ? static_cast<uint32_t>(i) : v[i + 1];
      }
    }
  }
  return v[from];
}

size_t inlineScan::closingBracket(size_t from) {
  const size_t n = text_.size();
  if (from == 0 || from >= n) return npos;
  if (!indexed_) {
    int level = 1;
    for (size_t i = from; i < n; ++i) {
      if (text_[i] == '\n' || text_[i - 1] == '\\') continue;
      if (text_[i] == '[') {
        ++level;
      } else if (text_[i] == ']' && --level == 0) {
        spend(i - from + 1);
        return i;
      }
    }
    spend(n - from);
    return npos;
  }
  // With q[i] the sum over the bytes before i of +1 for a counted '[' and -1
  // for a counted ']', the walk from `from` has the level
  // 1 + q[i + 1] - q[from] after byte i, and each step moves q by at most
  // one. So the walk stops at the first i whose q[i + 1] drops below
  // q[from]: one "next smaller value" table answers every start.
  table& close = built().bracketClose;
  if (close.empty()) {
    flatTable<int32_t> q;
    q.allocate(n + 1);
    q[0] = 0;
    for (size_t i = 0; i < n; ++i) {
      int step = 0;
      if (i == 0 || text_[i - 1] != '\\') {
        step = text_[i] == '[' ? 1 : text_[i] == ']' ? -1 : 0;
      }
      q[i + 1] = q[i] + step;
    }
    close.allocate(n + 1);
    std::vector<uint32_t> lower;  // indexes of increasing q, nearest on top
    for (size_t i = n + 1; i-- > 0;) {
      while (!lower.empty() && q[lower.back()] >= q[i]) lower.pop_back();
      close[i] = lower.empty() ? noPosition : lower.back();
      lower.push_back(static_cast<uint32_t>(i));
    }
  }
  uint32_t after = close[from];
  return after == noPosition ? npos : after - 1;
}

size_t inlineScan::backtickRun(size_t from) {
  const size_t n = text_.size();
  if (from >= n) return 0;
  if (!indexed_) {
    size_t i = from;
    while (i < n && text_[i] == '`') ++i;
    spend(i - from + 1);
    return i - from;
  }
  tables& t = built();
  if (t.runLength.empty()) {
    t.runLength.allocate(n + 1);
    t.longestRun.allocate(n + 1);
    t.runLength[n] = 0;
    t.longestRun[n] = 0;
    for (size_t i = n; i-- > 0;) {
      t.runLength[i] = text_[i] == '`' ? t.runLength[i + 1] + 1 : 0;
      t.longestRun[i] = std::max(t.runLength[i], t.longestRun[i + 1]);
    }
  }
  return t.runLength[from];
}

size_t inlineScan::backtickRunOfAtLeast(size_t from, size_t count) {
  const size_t n = text_.size();
  if (count == 0 || from >= n) return npos;
  if (indexed_) {
    backtickRun(from);  // builds the run tables
    if (built().longestRun[from] < count) return npos;
  }
  // Found, or known to be found: a walk that finds the run ends where it
  // is, so its cost is paid by the bytes the caller consumes.
  const bool known = indexed_;
  size_t run = 0;
  for (size_t i = from; i < n; ++i) {
    if (text_[i] != '`') {
      run = 0;
    } else if (++run == count) {
      return i + 1 - count;
    }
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
  if (opener == closer) {
    size_t quote = prev(closer, at - 1);
    size_t lineFeed = prev('\n', at - 1);
    return quote != npos && (lineFeed == npos || quote > lineFeed);
  }
  // With b[i] the openers minus closers before i, the count after walking
  // back over [q, at) is 1 - (b[at] - b[q]); it moves by at most one per
  // byte, so it reaches 0 on the line exactly when some b[q] on the line
  // before `at` is at most b[at] - 1.
  const size_t k = bracketIndex(closer);
  tables& t = built();
  flatTable<int32_t>& balance = t.closerBalance[k];
  flatTable<int32_t>& lineMin = t.closerLineMin[k];
  if (balance.empty()) {
    const size_t n = text_.size();
    balance.allocate(n + 1);
    lineMin.allocate(n);
    balance[0] = 0;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char c = text_[i];
      balance[i + 1] = balance[i] + (c == opener ? 1 : c == closer ? -1 : 0);
      if (c == '\n') {
        lineMin[i] = INT32_MAX;
      } else if (i > 0 && text_[i - 1] != '\n') {
        lineMin[i] = std::min(lineMin[i - 1], balance[i]);
      } else {
        lineMin[i] = balance[i];
      }
    }
  }
  return lineMin[at - 1] != INT32_MAX && lineMin[at - 1] <= balance[at] - 1;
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
  if (t.caretBracket.empty()) {
    const size_t n = text_.size();
    t.caretBracket.allocate(n + 1);
    t.caretBracket[n] = static_cast<uint32_t>(n);
    for (size_t i = n; i-- > 0;) {
      t.caretBracket[i] = text_[i] == '^' && i + 1 < n && text_[i + 1] == '['
                              ? static_cast<uint32_t>(i)
                              : t.caretBracket[i + 1];
    }
  }
  return t.caretBracket[from] + 1 < to;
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
  if (t.keyLength.empty()) {
    // Each character contributes the bytes of its own key, so the key of a
    // range that starts and ends on character boundaries is a difference.
    const size_t n = text_.size();
    t.keyLength.allocate(n + 1);
    t.keyLength[0] = 0;
    size_t i = 0;
    while (i < n) {
      const unsigned char c = text_[i];
      size_t length = 1;
      uint32_t bytes = 1;
      if (c == '\n') {
        bytes = i > 0 && text_[i - 1] == ' ' ? 0 : 1;
      } else if (c >= 0x80) {
        length = characterLength(text_, i);
        bytes = static_cast<uint32_t>(
            referenceKey(text_.substr(i, length)).size());
      }
      for (size_t k = 1; k <= length; ++k) {
        t.keyLength[i + k] = t.keyLength[i] + bytes;
      }
      i += length;
    }
  }
  return t.keyLength[to] - t.keyLength[from];
}

size_t inlineScan::recall(size_t slot, size_t at) const {
  if (!tables_ || tables_->memo[slot].empty()) return unknown;
  uint32_t v = tables_->memo[slot][at];
  return v == 0 ? unknown : v == noPosition ? npos : v - 1;
}

void inlineScan::remember(size_t slot, size_t at, size_t answer) {
  if (!indexed_) return;
  table& memo = built().memo[slot];
  if (memo.empty()) memo.allocateZeroed(text_.size() + 1);
  memo[at] = answer == npos ? noPosition : static_cast<uint32_t>(answer + 1);
}

bool inlineScan::recallReference(size_t idStart, reference*& found) const {
  auto it = references_.find(idStart);
  if (it == references_.end()) return false;
  found = it->second;
  return true;
}

void inlineScan::rememberReference(size_t idStart, reference* found) {
  references_[idStart] = found;
}

}  // namespace markdown
