// Emphasis: single, double and triple runs of '*' or '_', and doubled '~'
// for strikethrough.
//
// Finding a closer is a walk over candidate positions. Each step depends only
// on the position it starts from, never on where the emphasis opened, so the
// outcome of a walk is remembered for every position it passed: a text full
// of openers that never close is searched once, not once per opener.
// Positions below are indexes into the text of the inline pass.
#include <algorithm>
#include <cstring>
#include <vector>

#include "markdown/bytes.h"
#include "markdown/inline_scan.h"
#include "markdown/parser.h"

namespace markdown {

namespace {

constexpr size_t npos = inlineScan::npos;

size_t delimiterIndex(unsigned char c) {
  return c == '*' ? 0 : c == '_' ? 1 : 2;
}

// The memoised outcome of every position of `trail`.
void rememberAll(inlineScan& scan, size_t slot,
                 const std::vector<size_t>& trail, size_t outcome) {
  for (size_t at : trail) scan.remember(slot, at, outcome);
}

// The closing-delimiter search resumed at `from`: the index of a candidate
// closing delimiter c at or after it, or npos. Code spans and bracketed text
// followed by a bracketed or parenthesised part are skipped, except that a c
// inside them is the answer when nothing after them can be.
size_t resumeCloserSearch(inlineScan& scan, size_t from, unsigned char c) {
  std::string_view t = scan.text();
  const size_t n = t.size();
  const size_t slot = memoSlot::closerSearch + delimiterIndex(c);
  std::vector<size_t> trail;
  size_t found = npos;
  for (;;) {
    // Where the walk stops next; the outcome from there is a function of
    // that position alone.
    const size_t at = scan.nextOfAny(c, '`', '[', from);
    if (at >= n) break;
    if (size_t known = scan.recall(slot, at); known != inlineScan::unknown) {
      found = known;
      break;
    }
    if (scan.indexed()) trail.push_back(at);
    if (static_cast<unsigned char>(t[at]) == c) {
      found = at;
      break;
    }
    if (t[at - 1] == '\\') {  // an escaped backtick or bracket
      from = at + 1;
      continue;
    }
    if (t[at] == '`') {
      size_t close = scan.next('`', at + 1);
      if (close >= n) {  // unclosed: a c after it is the candidate
        size_t inside = scan.next(c, at + 1);
        found = inside < n ? inside : npos;
        break;
      }
      from = close + 1;
      continue;
    }
    // A '[': the candidate inside it counts only if it ends the walk.
    size_t close = scan.next(']', at + 1);
    size_t inside = scan.next(c, at + 1);
    if (inside >= close) inside = npos;
    if (close >= n) {
      found = inside;
      break;
    }
    size_t k = scan.skipSpacesAndLineFeeds(close + 1);
    if (k >= n) {
      found = inside;
      break;
    }
    if (t[k] != '[' && t[k] != '(') {
      if (inside != npos) {
        found = inside;
        break;
      }
      from = k;
      continue;
    }
    // The part after it runs to the next byte equal to its opener.
    const unsigned char opener = t[k];
    size_t end = scan.next(opener, k + 1);
    if (inside == npos) {
      size_t later = scan.next(c, k + 1);
      if (later < end) {
        found = later;
        break;
      }
    }
    if (end >= n) {
      found = inside;
      break;
    }
    from = end + 1;
  }
  rememberAll(scan, slot, trail, found);
  return found;
}

// helperFindEmphChar over the text from `start`: a candidate closer after
// it, or npos.
size_t findEmphChar(inlineScan& scan, size_t start, unsigned char c) {
  return resumeCloserSearch(scan, start + 1, c);
}

// What a judge of candidate closers answers to keep a walk going.
constexpr size_t keepWalking = inlineScan::unknown;

// Walks the candidate closers of `c` from `state` until `judge` settles the
// walk, and remembers the outcome at every delimiter position passed, so a
// later walk that reaches one of them stops there at once. `judge(i, state)`
// sees the candidate i and returns the outcome, or keepWalking after setting
// `state` to where the walk resumes.
template <class Judge>
size_t memoisedCloserWalk(inlineScan& scan, size_t slot, size_t state,
                          unsigned char c, Judge judge) {
  std::string_view t = scan.text();
  const size_t n = t.size();
  std::vector<size_t> trail;
  size_t found = npos;
  while (state < n) {
    // Only positions of the delimiter are remembered.
    if (static_cast<unsigned char>(t[state]) == c) {
      size_t known = scan.recall(slot, state);
      if (known != inlineScan::unknown) {
        found = known;
        break;
      }
      if (scan.indexed()) trail.push_back(state);
    }
    size_t i = findEmphChar(scan, state, c);
    if (i == npos) break;
    size_t verdict = judge(i, state);
    if (verdict != keepWalking) {
      found = verdict;
      break;
    }
  }
  rememberAll(scan, slot, trail, found);
  return found;
}

// Whether a delimiter c at `i` (i >= 1) passes `judge` as a closer, `judge`
// being the test a closer walk applies to its candidates.
bool closesSingle(const parser& p, std::string_view t, size_t i,
                  unsigned char c) {
  const size_t n = t.size();
  if (i + 1 < n && static_cast<unsigned char>(t[i + 1]) == c) return false;
  if (isspace(t[i - 1])) return false;
  return !((p.flags & ExtNoIntraEmphasis) && i + 1 < n &&
           !isspace(t[i + 1]) && !ispunct(t[i + 1]));
}

bool closesDouble(std::string_view t, size_t i, unsigned char c) {
  return i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) == c &&
         !isspace(t[i - 1]);
}

// First delimiter c in text[from, to) (from >= 1) that passes `closes`, or
// npos.
template <class Closes>
size_t firstCloserIn(std::string_view t, size_t from, size_t to,
                     unsigned char c, Closes closes) {
  for (size_t i = from; i < to; ++i) {
    const void* at = std::memchr(t.data() + i, c, to - i);
    if (at == nullptr) break;
    i = static_cast<size_t>(static_cast<const char*>(at) - t.data());
    if (closes(i)) return i;
  }
  return npos;
}

// Whether any delimiter c at or after `from` (>= 1) passes `closes`. A walk
// can only end on such a delimiter, so where there is none it finds no
// closer and need not walk at all. The first one found is kept in the
// scan's hint for `slot`, and the openers of a text ask from later and
// later positions: a text full of openers and no closer (or only closers
// before them) costs one search in all, not a walk per opener.
template <class Closes>
bool closerMayFollow(inlineScan& scan, size_t slot, size_t from,
                     unsigned char c, Closes closes) {
  std::string_view t = scan.text();
  const inlineScan::searchHint* hint = scan.hint(slot);
  if (hint == nullptr || (hint->first != npos && from > hint->first)) {
    scan.storeHint(slot, {from, firstCloserIn(t, from, t.size(), c, closes)});
  } else if (from < hint->from) {
    // Only the bytes before the searched part are new.
    const size_t earlier = firstCloserIn(t, from, hint->from, c, closes);
    scan.storeHint(slot, {from, earlier != npos ? earlier : hint->first});
  }
  return scan.hint(slot)->first != npos;
}

// The closer of a single emphasis, searching after `state`, or npos.
size_t singleCloser(parser& p, inlineScan& scan, size_t state,
                    unsigned char c) {
  std::string_view t = scan.text();
  const size_t n = t.size();
  const size_t slot = memoSlot::singleEmphasis + delimiterIndex(c);
  if (!closerMayFollow(scan, slot, state + 1, c, [&](size_t i) {
        return closesSingle(p, t, i, c);
      })) {
    return npos;
  }
  return memoisedCloserWalk(
      scan, slot, state, c,
      [&](size_t i, size_t& resume) -> size_t {
        if (i + 1 < n && static_cast<unsigned char>(t[i + 1]) == c) {
          resume = i + 1;  // a doubled delimiter never closes a single one
          return keepWalking;
        }
        resume = i;
        if (isspace(t[i - 1])) return keepWalking;
        if ((p.flags & ExtNoIntraEmphasis) && i + 1 < n &&
            !isspace(t[i + 1]) && !ispunct(t[i + 1])) {
          return keepWalking;  // no emphasis that ends inside a word
        }
        return i;
      });
}

// The first of the two closing delimiters of a double emphasis, searching
// after `state`, or npos.
size_t doubleCloser(inlineScan& scan, size_t state, unsigned char c) {
  std::string_view t = scan.text();
  const size_t n = t.size();
  const size_t slot = memoSlot::doubleEmphasis + delimiterIndex(c);
  if (!closerMayFollow(scan, slot, state + 1, c, [&](size_t i) {
        return closesDouble(t, i, c);
      })) {
    return npos;
  }
  return memoisedCloserWalk(
      scan, slot, state, c,
      [&](size_t i, size_t& resume) -> size_t {
        if (i + 1 < n && static_cast<unsigned char>(t[i + 1]) == c &&
            !isspace(t[i - 1])) {
          return i;
        }
        resume = i + 1;
        return keepWalking;
      });
}

// What closes a triple emphasis, searching after `state`: three delimiters,
// two, one, or nothing (closer npos, both flags false). The memo holds the
// two- and one-delimiter outcomes as codes just above the text's positions.
struct tripleOutcome {
  size_t closer;  // first of three closing delimiters
  bool pair;      // two delimiters: single emphasis around a double one
  bool single;    // one delimiter: double emphasis around a single one
};

tripleOutcome tripleCloser(inlineScan& scan, size_t state, unsigned char c) {
  std::string_view t = scan.text();
  const size_t n = t.size();
  const size_t pairCode = n + 1;
  const size_t singleCode = n + 2;
  const size_t found = memoisedCloserWalk(
      scan, memoSlot::tripleEmphasis + delimiterIndex(c), state, c,
      [&](size_t i, size_t& resume) -> size_t {
        resume = i;
        if (isspace(t[i - 1])) return keepWalking;
        if (i + 2 < n && static_cast<unsigned char>(t[i + 1]) == c &&
            static_cast<unsigned char>(t[i + 2]) == c) {
          return i;
        }
        if (i + 1 < n && static_cast<unsigned char>(t[i + 1]) == c) {
          return pairCode;
        }
        return singleCode;
      });
  if (found == pairCode) return {npos, true, false};
  if (found == singleCode) return {npos, false, true};
  return {found, false, false};
}

// Renders text[from, to) through a nested inline pass into a fresh buffer.
Buffer renderNested(parser& p, std::string_view text, size_t from,
                    size_t to) {
  Buffer content;
  p.parseInline(content, text.substr(from, to - from));
  return content;
}

// helperEmphasis on the text from `start` (just after one delimiter): the
// bytes consumed from `start` through the closer, or 0.
size_t helperEmphasis(parser& p, Buffer& out, inlineScan& scan, size_t start,
                      unsigned char c) {
  std::string_view t = scan.text();
  // Handed over by a triple run: the search starts past the first byte.
  size_t state = start;
  if (start + 1 < t.size() && static_cast<unsigned char>(t[start]) == c &&
      static_cast<unsigned char>(t[start + 1]) == c) {
    state = start + 1;
  }
  size_t closer = singleCloser(p, scan, state, c);
  if (closer == npos) return 0;
  Buffer content = renderNested(p, t, start, closer);
  p.r->Emphasis(out, content);
  return closer - start + 1;
}

// helperDoubleEmphasis on the text from `start` (just after two delimiters):
// the bytes consumed from `start` through both closers, or 0.
size_t helperDoubleEmphasis(parser& p, Buffer& out, inlineScan& scan,
                            size_t start, unsigned char c) {
  std::string_view t = scan.text();
  size_t closer = doubleCloser(scan, start, c);
  if (closer == npos) return 0;
  Buffer content = renderNested(p, t, start, closer);
  if (!content.empty()) {
    if (c == '~') {
      p.r->StrikeThrough(out, content);
    } else {
      p.r->DoubleEmphasis(out, content);
    }
  }
  return closer - start + 2;
}

// helperTripleEmphasis with the three delimiters at `first`: the bytes
// consumed from first + 3, or 0.
size_t helperTripleEmphasis(parser& p, Buffer& out, inlineScan& scan,
                            size_t first, unsigned char c) {
  std::string_view t = scan.text();
  const size_t start = first + 3;
  tripleOutcome closing = tripleCloser(scan, start, c);
  if (closing.pair) {
    // A single emphasis whose content opens with a double one.
    size_t r = helperEmphasis(p, out, scan, first + 1, c);
    return r == 0 ? 0 : r - 2;
  }
  if (closing.single) {
    // A double emphasis whose content opens with a single one.
    size_t r = helperDoubleEmphasis(p, out, scan, first + 2, c);
    return r == 0 ? 0 : r - 1;
  }
  if (closing.closer == npos) return 0;
  Buffer content = renderNested(p, t, start, closing.closer);
  if (!content.empty()) p.r->TripleEmphasis(out, content);
  return closing.closer - start + 3;
}

}  // namespace

size_t emphasis(parser& p, Buffer& out, std::string_view data, size_t offset) {
  inlineScan& scan = *p.scan;
  std::string_view d = data.substr(offset);
  const unsigned char c = d[0];
  auto at = [&](size_t i) { return static_cast<unsigned char>(d[i]); };

  if (d.size() > 2 && at(1) != c) {
    if (c == '~' || isspace(at(1))) return 0;
    size_t r = helperEmphasis(p, out, scan, offset + 1, c);
    return r == 0 ? 0 : r + 1;
  }
  if (d.size() > 3 && at(1) == c && at(2) != c) {
    if (isspace(at(2))) return 0;
    size_t r = helperDoubleEmphasis(p, out, scan, offset + 2, c);
    return r == 0 ? 0 : r + 2;
  }
  if (d.size() > 4 && at(1) == c && at(2) == c && at(3) != c) {
    if (c == '~' || isspace(at(3))) return 0;
    size_t r = helperTripleEmphasis(p, out, scan, offset, c);
    return r == 0 ? 0 : r + 3;
  }
  // Runs of four or more are peeled one byte at a time by the inline loop.
  return 0;
}

}  // namespace markdown
