// Fenced code blocks: a line of at least three backquotes or tildes, the code
// lines, and a closing line with the same marker.
//
// The first pass measures fenced blocks on the raw input, before line breaks
// are normalised and a final line feed is guaranteed. So that a document
// means the same whatever its line breaks, a fence line here ends at a line
// feed, a carriage return, a carriage return and line feed pair, or the end of
// the data. Block data never holds a carriage return nor ends inside a line,
// so there this reads exactly as line feeds alone.
#include <cstring>
#include <string_view>

#include "markdown/bytes.h"
#include "markdown/parser.h"
#include "text/find_bytes.h"

namespace markdown {

namespace {

bool isLineEnd(std::string_view data, size_t i) {
  return i >= data.size() || data[i] == '\n' || data[i] == '\r';
}

// Index just past the line break at `i` (none at the end of the data).
size_t pastLineBreak(std::string_view data, size_t i) {
  if (byteAt(data, i) == '\r') ++i;
  if (byteAt(data, i) == '\n') ++i;
  return i;
}

struct fenceLine {
  size_t skip = 0;          // length of the line with its line break; 0: none
  std::string_view marker;  // the run of fence bytes
};

// Tests whether `data` starts with a fence line. An opening line passes
// `language` and may hold one word or one brace group after its marker; a
// closing line holds nothing but its marker and spaces, and when `oldMarker`
// is given its marker must equal it.
fenceLine isFencedCode(std::string_view data, std::string_view* language,
                       std::string_view oldMarker) {
  size_t i = 0;
  while (i < 3 && byteAt(data, i) == ' ') ++i;
  const unsigned char fence = byteAt(data, i);
  if (fence != '~' && fence != '`') return {};
  const size_t markerStart = i;
  while (byteAt(data, i) == fence) ++i;
  if (i - markerStart < 3) return {};
  std::string_view marker = data.substr(markerStart, i - markerStart);
  if (!oldMarker.empty() && marker != oldMarker) return {};

  if (language != nullptr) {
    while (byteAt(data, i) == ' ') ++i;
    std::string_view found;
    if (byteAt(data, i) == '{') {
      const size_t open = i + 1;
      size_t close = open;
      while (!isLineEnd(data, close) && data[close] != '}') ++close;
      if (byteAt(data, close) != '}') return {};
      found = data.substr(open, close - open);
      while (!found.empty() && isspace(found.front())) found.remove_prefix(1);
      while (!found.empty() && isspace(found.back())) found.remove_suffix(1);
      i = close + 1;
    } else {
      const size_t start = i;
      while (i < data.size() && !isspace(data[i])) ++i;
      found = data.substr(start, i - start);
    }
    *language = found;
  }

  while (byteAt(data, i) == ' ') ++i;
  if (!isLineEnd(data, i)) return {};
  return {pastLineBreak(data, i), marker};
}

// Key of a marker in the closing-line table: its length and its byte.
size_t markerKey(std::string_view marker) {
  return marker.size() * 2 + (marker[0] == '~' ? 1 : 0);
}

// Whether `i` starts a line as the first pass splits lines: the start of the
// data, or just after a line feed, or after a carriage return not followed
// by a line feed. `i` must hold neither line break byte.
bool isLineStart(std::string_view data, size_t i) {
  return i == 0 || data[i - 1] == '\n' || data[i - 1] == '\r';
}

// Lists every line of the document from `data` on that could close a fence,
// by marker. Such a line holds a fence byte after at most three spaces, so
// the scan jumps from one backquote or tilde to the next and tests only the
// lines those stand at the start of.
void indexFenceClosings(documentIndex& index, std::string_view data) {
  index.fencesFrom = data.data();
  index.fenceClosings.clear();
  const size_t n = data.size();
  size_t at = simd::findFirstOf<'`', '~'>(data, 0);
  while (at < n) {
    size_t start = at;
    while (start > 0 && at - start < 3 && data[start - 1] == ' ') --start;
    if (isLineStart(data, start)) {
      fenceLine closing = isFencedCode(data.substr(start), nullptr, {});
      if (closing.skip > 0) {
        index.fenceClosings[markerKey(closing.marker)].push_back(
            {data.data() + start, data.data() + start + closing.skip});
        at = simd::findFirstOf<'`', '~'>(data, start + closing.skip);
        continue;
      }
    }
    // No byte of the rest of this run starts a line.
    const char fence = data[at];
    while (at < n && data[at] == fence) ++at;
    at = simd::findFirstOf<'`', '~'>(data, at);
  }
}

// The closing line of a fence with `marker` at or after data[from] (a line
// start), found by reading on from there: the search jumps from one fence
// byte to the next and tests the lines those start. Gives the same answer as
// the closing-line table, whose one scan of the document costs more than
// this for the few short blocks of an ordinary document. `readsLeft` pays for
// the bytes read; the search stops unanswered when it runs out.
struct directClosing {
  bool answered = false;
  bool found = false;
  closingAt at{};
};

directClosing findClosingDirectly(std::string_view data, size_t from,
                                  std::string_view marker, size_t& readsLeft) {
  const size_t n = data.size();
  const char fence = marker[0];
  size_t at = from;
  while (at < n) {
    const void* hit = std::memchr(data.data() + at, fence, n - at);
    const size_t pos =
        hit ? static_cast<size_t>(static_cast<const char*>(hit) - data.data())
            : n;
    const size_t read = pos - at + 1;
    if (read > readsLeft) return {};
    readsLeft -= read;
    if (pos >= n) break;
    size_t start = pos;
    while (start > from && pos - start < 3 && data[start - 1] == ' ') --start;
    if (isLineStart(data, start)) {
      fenceLine closing = isFencedCode(data.substr(start), nullptr, marker);
      if (closing.skip > 0) {
        return {true, true,
                {data.data() + start, data.data() + start + closing.skip}};
      }
    }
    at = pos;
    while (at < n && data[at] == fence) ++at;
  }
  return {true, false, {}};
}

}  // namespace

size_t parser::fencedCode(Buffer& out, std::string_view data, bool render) {
  std::string_view language;
  fenceLine opening = isFencedCode(data, &language, {});
  if (opening.skip == 0 || opening.skip >= data.size()) return 0;

  // The block ends at the first closing line after the opening one. Read
  // directly while that stays cheap; past a few times the document's size
  // (many unclosed openers, each reading to the end), one scan of the
  // document lists the closing lines for every later opener.
  documentIndex& index = indexes.of(data);
  const closingAt* closing = nullptr;
  directClosing direct;
  if (index.fencesFrom == nullptr) {
    if (!index.fenceReadsLeft) index.fenceReadsLeft = 2 * data.size() + 256;
    direct = findClosingDirectly(data, opening.skip, opening.marker,
                                 *index.fenceReadsLeft);
    if (direct.answered) {
      if (!direct.found) return 0;
      closing = &direct.at;
    }
  }
  if (closing == nullptr) {
    if (index.fencesFrom == nullptr || data.data() < index.fencesFrom) {
      indexFenceClosings(index, data);
    }
    auto closings = index.fenceClosings.find(markerKey(opening.marker));
    if (closings == index.fenceClosings.end()) return 0;
    closing = firstClosingFrom(closings->second, data.data() + opening.skip);
    if (closing == nullptr) return 0;
  }

  if (render) {
    const size_t codeEnd = static_cast<size_t>(closing->start - data.data());
    r->BlockCode(out, data.substr(opening.skip, codeEnd - opening.skip),
                 language);
  }
  return static_cast<size_t>(closing->end - data.data());
}

}  // namespace markdown
