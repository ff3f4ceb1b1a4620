// Pipe tables: a header line with '|' separators, a delimiter line of dashes
// with optional colons for alignment, and body lines holding a '|'.
#include <string_view>
#include <vector>

#include "markdown/bytes.h"
#include "markdown/parser.h"
#include "text/find_bytes.h"

namespace markdown {

namespace {

// The byte at `i` is escaped when an odd number of backslashes stands right
// before it.
bool isBackslashEscaped(std::string_view data, size_t i) {
  size_t backslashes = 0;
  while (backslashes < i && data[i - backslashes - 1] == '\\') ++backslashes;
  return backslashes % 2 == 1;
}

bool isUnescapedPipe(std::string_view data, size_t i) {
  return byteAt(data, i) == '|' && !isBackslashEscaped(data, i);
}

size_t skipSpaces(std::string_view data, size_t i) {
  while (byteAt(data, i) == ' ') ++i;
  return i;
}

size_t lineFeedFrom(std::string_view data, size_t i) {
  size_t lf = data.find('\n', i);
  return lf == std::string_view::npos ? data.size() : lf;
}

// Where the cell that starts at `i` of `row` ends: at the next unescaped
// '|' or at the line feed.
size_t cellEnd(std::string_view row, size_t i) {
  while ((i = simd::findFirstOf<'|', '\n'>(row, i)) < row.size() &&
         row[i] == '|' && isBackslashEscaped(row, i)) {
    ++i;
  }
  return i;
}

size_t firstCell(std::string_view row) {
  return isUnescapedPipe(row, 0) ? 1 : 0;
}

// How many of `columns` cells `row` writes itself; the rest are padding.
size_t cellsInRow(std::string_view row, size_t columns) {
  size_t i = firstCell(row);
  size_t column = 0;
  for (; column < columns && i < row.size(); ++column) {
    i = cellEnd(row, skipSpaces(row, i)) + 1;
  }
  return column;
}

// Renders one row, `row` with its line feed: one cell per column, cells
// beyond the column count dropped, missing ones added empty. Returns false,
// and renders nothing, when the padding budget cannot pay for the missing
// cells: a row of one cell under a header of thousands of columns would
// otherwise cost thousands of cells.
bool tableRow(parser& p, Buffer& out, std::string_view row,
              const std::vector<int>& alignments, bool header) {
  const size_t missing = alignments.size() - cellsInRow(row, alignments.size());
  if (missing > 0 && !p.budgets.paddedCells.take(missing)) return false;
  scratchBuffer cellsScratch(p.scratch);
  scratchBuffer cellScratch(p.scratch);
  Buffer& cells = cellsScratch.buffer();
  Buffer& cell = cellScratch.buffer();
  const auto addCell = [&](std::string_view text, int alignment) {
    if (header) {
      p.r->TableHeaderCell(cells, text, alignment);
    } else {
      p.r->TableCell(cells, text, alignment);
    }
  };
  size_t i = firstCell(row);
  size_t column = 0;
  for (; column < alignments.size() && i < row.size(); ++column) {
    i = skipSpaces(row, i);
    const size_t start = i;
    i = cellEnd(row, i);
    size_t end = i;
    ++i;
    while (end > start && row[end - 1] == ' ') --end;
    cell.clear();
    p.parseInline(cell, row.substr(start, end - start));
    addCell(cell, alignments[column]);
  }
  for (; column < alignments.size(); ++column) addCell({}, alignments[column]);
  p.r->TableRow(out, cells);
  return true;
}

// Reads the header and delimiter lines; renders the header row into `out`.
// Returns the length of both lines, 0 when `data` starts no table.
size_t tableHeader(parser& p, Buffer& out, std::string_view data,
                   std::vector<int>& alignments) {
  const size_t headerEnd = lineFeedFrom(data, 0);
  size_t pipes = 0;
  // Most lines hold no '|' at all; jump from one to the next within the line.
  const std::string_view headerLine = data.substr(0, headerEnd);
  for (size_t i = headerLine.find('|'); i != std::string_view::npos;
       i = headerLine.find('|', i + 1)) {
    if (!isBackslashEscaped(headerLine, i)) ++pipes;
  }
  if (pipes == 0) return 0;
  size_t columns = pipes + 1;
  if (data[0] == '|') --columns;
  if (headerEnd > 2 && isUnescapedPipe(data, headerEnd - 1)) --columns;
  alignments.assign(columns, 0);

  size_t i = headerEnd + 1;
  if (i >= data.size()) return 0;
  if (isUnescapedPipe(data, i)) ++i;
  i = skipSpaces(data, i);
  size_t column = 0;
  while (i < data.size() && data[i] != '\n') {
    size_t dashes = 0;
    if (data[i] == ':') {
      ++i;
      alignments[column] |= TableAlignmentLeft;
      ++dashes;
    }
    while (byteAt(data, i) == '-') {
      ++i;
      ++dashes;
    }
    if (byteAt(data, i) == ':') {
      ++i;
      alignments[column] |= TableAlignmentRight;
      ++dashes;
    }
    i = skipSpaces(data, i);
    if (dashes < 3) return 0;
    if (isUnescapedPipe(data, i)) {
      ++column;
      i = skipSpaces(data, i + 1);
      // Nothing may follow the last column's cell.
      if (column >= columns && byteAt(data, i) != '\n') return 0;
    } else if (column + 1 < columns) {
      return 0;  // a column separator was required
    } else if (byteAt(data, i) == '\n') {
      ++column;  // the last column needs no closing '|'
    } else {
      return 0;
    }
  }
  if (column != columns) return 0;

  if (!tableRow(p, out, data.substr(0, headerEnd + 1), alignments, true)) {
    return 0;
  }
  return i < data.size() ? i + 1 : data.size();
}

}  // namespace

size_t parser::table(Buffer& out, std::string_view data) {
  // Every block that starts like text is tried as a table first; nearly all
  // are told apart by their second line, which must start, after an
  // optional '|' and spaces, with a delimiter's ':' or '-'.
  size_t second = lineFeedFrom(data, 0) + 1;
  if (second >= data.size()) return 0;
  if (data[second] == '|') ++second;
  second = skipSpaces(data, second);
  if (byteAt(data, second) != ':' && byteAt(data, second) != '-') return 0;

  scratchBuffer headerScratch(scratch);
  Buffer& header = headerScratch.buffer();
  std::vector<int> alignments;
  size_t i = tableHeader(*this, header, data, alignments);
  if (i == 0) return 0;
  scratchBuffer bodyScratch(scratch);
  Buffer& body = bodyScratch.buffer();
  while (i < data.size()) {
    const size_t end = lineFeedFrom(data, i);
    std::string_view line = data.substr(i, end - i);
    if (line.find('|') == std::string_view::npos) break;
    const size_t next = end < data.size() ? end + 1 : end;
    // Past the padding budget the table ends, and the dispatcher reads the
    // remaining lines as other blocks.
    if (!tableRow(*this, body, data.substr(i, next - i), alignments, false)) {
      break;
    }
    i = next;
  }
  r->Table(out, header, body, alignments);
  return i;
}

}  // namespace markdown
