// Engine entry, the two document passes and reference definitions.
#include "markdown/markdown.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "markdown/bytes.h"
#include "markdown/first_pass_output.h"
#include "markdown/in_pieces.h"
#include "markdown/invariant.h"
#include "markdown/links.h"
#include "markdown/parser.h"
#include "markdown/utf8.h"
#include "text/find_bytes.h"
#include "text/unicode.h"

namespace markdown {

[[noreturn]] void invariantFailure(const char* message) {
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

namespace {

constexpr std::array<inlineParser, 256> buildInlineTable(int flags) {
  std::array<inlineParser, 256> table{};
  table['*'] = emphasis;
  table['_'] = emphasis;
  if (flags & ExtStrikethrough) table['~'] = emphasis;
  table['`'] = codeSpan;
  table['\n'] = lineBreak;
  table['['] = link;
  table['<'] = leftAngle;
  table['\\'] = escape;
  table['&'] = entity;
  if (flags & ExtAutolink) table[':'] = autoLink;
  return table;
}

// The handler tables for the four combinations of the extension bits that
// change them, made by the compiler and shared by every conversion.
constexpr std::array<std::array<inlineParser, 256>, 4> kInlineTables = [] {
  std::array<std::array<inlineParser, 256>, 4> all{};
  for (int index = 0; index < 4; ++index) {
    all[index] = buildInlineTable(((index & 1) ? ExtStrikethrough : 0) |
                                  ((index & 2) ? ExtAutolink : 0));
  }
  return all;
}();

const std::array<inlineParser, 256>& inlineTable(int flags) {
  return kInlineTables[((flags & ExtStrikethrough) ? 1 : 0) |
                       ((flags & ExtAutolink) ? 2 : 0)];
}

}  // namespace

parser::parser(Renderer* renderer, int extensions, size_t inputSize,
               const LaterGrowth& growth)
    : r(renderer),
      inlineCallback(inlineTable(extensions)),
      flags(extensions),
      budgets(inputSize, growth) {}

namespace {

// The two passes over a borrowed input, and over one the caller gives up;
// with `take`, the output goes to it block by block.
std::string convert(std::string_view input, Renderer* renderer, int extensions,
                    const LaterGrowth& growth, OutputTaker* take,
                    OutputEditor* edit = nullptr) {
  if (renderer == nullptr) return {};
  parser p(renderer, extensions, input.size(), growth);
  std::string storage;
  return p.secondPass(p.firstPass(input, storage), take, edit);
}

std::string convertReleasing(std::string&& input, Renderer* renderer,
                             int extensions, const LaterGrowth& growth,
                             OutputTaker* take, OutputEditor* edit = nullptr) {
  std::string text = std::move(input);
  input.clear();
  if (renderer == nullptr) return {};
  parser p(renderer, extensions, text.size(), growth);
  p.firstPassInPlace(text);
  return p.secondPass(text, take, edit);
}

}  // namespace

std::string Markdown(std::string_view input, Renderer* renderer,
                     int extensions, const LaterGrowth& growth) {
  return convert(input, renderer, extensions, growth, nullptr);
}

std::string MarkdownReleasingInput(std::string&& input, Renderer* renderer,
                                   int extensions, const LaterGrowth& growth) {
  return convertReleasing(std::move(input), renderer, extensions, growth,
                          nullptr);
}

std::string MarkdownInPieces(std::string_view input, Renderer* renderer,
                             int extensions, const LaterGrowth& growth,
                             OutputTaker take) {
  return convert(input, renderer, extensions, growth, &take);
}

std::string MarkdownEditedAsWritten(std::string_view input, Renderer* renderer,
                                    int extensions, const LaterGrowth& growth,
                                    OutputEditor edit) {
  return convert(input, renderer, extensions, growth, nullptr, &edit);
}

std::string MarkdownEditedAsWrittenReleasingInput(std::string&& input,
                                                  Renderer* renderer,
                                                  int extensions,
                                                  const LaterGrowth& growth,
                                                  OutputEditor edit) {
  return convertReleasing(std::move(input), renderer, extensions, growth,
                          nullptr, &edit);
}

std::string MarkdownInPiecesReleasingInput(std::string&& input,
                                           Renderer* renderer, int extensions,
                                           const LaterGrowth& growth,
                                           OutputTaker take) {
  return convertReleasing(std::move(input), renderer, extensions, growth,
                          &take);
}

namespace {

// Writes the line input[beg, end) (without its line break) with tabs
// replaced by spaces up to the next tab stop, columns counted in characters.
template <class Output>
void expandTabs(Output& out, std::string_view input, size_t beg, size_t end,
                int tabSize) {
  std::string_view line = input.substr(beg, end - beg);
  size_t leadingTabs = 0;
  while (leadingTabs < line.size() && line[leadingTabs] == '\t') ++leadingTabs;
  if (line.find('\t', leadingTabs) == std::string_view::npos) {
    out.fill(leadingTabs * tabSize, ' ', beg + leadingTabs);
    out.copy(beg + leadingTabs, end);
    return;
  }
  size_t column = 0;
  size_t i = 0;
  while (i < line.size()) {
    size_t start = i;
    while (i < line.size() && line[i] != '\t') {
      i += characterLength(line, i);
      ++column;
    }
    out.copy(beg + start, beg + i);
    if (i >= line.size()) break;
    size_t spaces = 1;
    ++column;
    while (column % tabSize != 0) {
      ++spaces;
      ++column;
    }
    out.fill(spaces, ' ', beg + i + 1);
    ++i;
  }
}

bool isLineBreakByte(char c) { return c == '\n' || c == '\r'; }

// Index of the first `c` in input at or after `from`, or input.size().
size_t firstAtOrAfter(std::string_view input, char c, size_t from) {
  return std::min(input.find(c, from), input.size());
}

// The byte a line opens with after at most three spaces (0 at the end of
// the input): definitions and fences, the lines the first pass looks at,
// open with '[', '`' or '~'.
unsigned char lineOpener(std::string_view input, size_t line) {
  size_t k = line;
  while (k < input.size() && k - line < 3 && input[k] == ' ') ++k;
  return byteAt(input, k);
}

bool opensDefinitionOrFence(unsigned char opener) {
  return opener == '[' || opener == '`' || opener == '~';
}

// Start of the first line at or after `beg` (a line start) that the first
// pass may change or must look at: one with a carriage return or a tab, one
// whose first byte after at most three spaces could open a definition or a
// fence ('[', '`', '~'), or a last line without a line feed. The lines before
// it end in a line feed and go through unchanged; n when every line does.
// May stop at a line that needs nothing, never past one that does.
// `crOrTab` is the first carriage return or tab at or after `beg` (n for
// none), so that up to it only line feeds are searched for, sixteen bytes at
// a time, and only the byte after each is looked at.
size_t nextLineToExamine(std::string_view input, size_t beg, size_t crOrTab) {
  const size_t n = input.size();
  const char* p = input.data();
  auto opensSomething = [&](size_t line) {
    return opensDefinitionOrFence(lineOpener(input, line));
  };
  if (opensSomething(beg)) return beg;
  size_t lineStart = beg;
  // At the line feed at `at`: whether the line after it stops the search.
  auto stopsAfter = [&](size_t at) {
    lineStart = at + 1;
    return lineStart < n && opensSomething(lineStart);
  };
  size_t i = beg;
#if defined(__SSE2__)
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  for (; i + 16 <= crOrTab; i += 16) {
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
        lineFeeds)));
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      mask &= mask - 1;
      if (stopsAfter(at)) return lineStart;
    }
  }
#endif
  for (; i < crOrTab; ++i) {
    if (p[i] == '\n' && stopsAfter(i)) return lineStart;
  }
  // The line at lineStart holds the carriage return or tab; or it is the
  // last line, without a line feed when it starts before n.
  return lineStart;
}
bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

struct linkRefScan {
  size_t linkOffset = 0, linkEnd = 0, titleOffset = 0, titleEnd = 0,
         lineEnd = 0;
};

// Destination and optional title of a link reference starting at data[i].
linkRefScan scanLinkRef(std::string_view data, size_t i) {
  linkRefScan s;
  const size_t n = data.size();
  bool angle = false;
  if (i < n && data[i] == '<') {
    angle = true;
    ++i;
  }
  s.linkOffset = i;
  while (i < n && !isSpaceOrTab(data[i]) && !isLineBreakByte(data[i])) ++i;
  s.linkEnd = i;
  if (angle && s.linkEnd > s.linkOffset && data[s.linkEnd - 1] == '>') {
    --s.linkEnd;
  }
  while (i < n && isSpaceOrTab(data[i])) ++i;
  if (i < n && !isLineBreakByte(data[i]) && data[i] != '\'' &&
      data[i] != '"' && data[i] != '(') {
    return s;
  }
  if (i >= n || isLineBreakByte(data[i])) s.lineEnd = i;
  if (i + 1 < n && data[i] == '\r' && data[i + 1] == '\n') ++s.lineEnd;

  // The title may stand alone on the next line.
  if (s.lineEnd > 0) {
    i = s.lineEnd + 1;
    while (i < n && isSpaceOrTab(data[i])) ++i;
  }
  if (i + 1 < n && (data[i] == '\'' || data[i] == '"' || data[i] == '(')) {
    ++i;
    s.titleOffset = i;
    while (i < n && !isLineBreakByte(data[i])) ++i;
    s.titleEnd = (i + 1 < n && data[i] == '\n' && data[i + 1] == '\r') ? i + 1
                                                                        : i;
    --i;
    while (i > s.titleOffset && isSpaceOrTab(data[i])) --i;
    if (i > s.titleOffset &&
        (data[i] == '\'' || data[i] == '"' || data[i] == ')')) {
      s.lineEnd = s.titleEnd;
      s.titleEnd = i;
    }
  }
  return s;
}

// Length of the indentation that continues a footnote, or 0.
size_t isIndented(std::string_view line, size_t indentSize) {
  if (line.empty()) return 0;
  if (line[0] == '\t') return 1;
  if (line.size() < indentSize) return 0;
  for (size_t k = 0; k < indentSize; ++k) {
    if (line[k] != ' ') return 0;
  }
  return indentSize;
}

struct footnoteScan {
  size_t blockStart = 0, blockEnd = 0;
  std::string contents;
  bool hasBlock = false;
};

// A footnote's contents starting at data[i]: its first line and every
// indented continuation line, blank lines between them kept as one.
footnoteScan scanFootnote(const parser& p, std::string_view data, size_t i,
                          size_t indentSize) {
  footnoteScan s;
  const size_t n = data.size();
  if (i == 0 || n == 0) return s;
  while (i < n && data[i] == ' ') ++i;
  s.blockStart = i;
  const size_t lineEnd = nextLine(data, i);
  s.contents.append(data.substr(i, lineEnd - i));
  s.blockEnd = lineEnd;
  bool containsBlankLine = false;
  while (s.blockEnd < n) {
    const size_t end = nextLine(data, s.blockEnd);
    std::string_view line = data.substr(s.blockEnd, end - s.blockEnd);
    if (p.isEmpty(line) > 0) {
      containsBlankLine = true;
      s.blockEnd = end;
      continue;
    }
    size_t indent = isIndented(line, indentSize);
    if (indent == 0) break;
    if (containsBlankLine) {
      s.contents.push_back('\n');
      containsBlankLine = false;
    }
    s.contents.append(line.substr(indent));
    s.hasBlock = true;
    s.blockEnd = end;
  }
  if (data[s.blockEnd - 1] != '\n') s.contents.push_back('\n');
  return s;
}

}  // namespace

std::string referenceKey(std::string_view id) {
  return unicode::lowerCase(id, unicode::InvalidByte::Replace);
}

std::string slugify(std::string_view name) {
  if (name.empty()) return std::string(name);
  std::string out;
  out.reserve(name.size());
  bool inRun = false;
  for (char ch : name) {
    if (isalnum(static_cast<unsigned char>(ch))) {
      out.push_back(ch);
      inRun = false;
    } else if (!inRun) {
      out.push_back('-');
      inRun = true;
    }
  }
  size_t a = (!out.empty() && out.front() == '-') ? 1 : 0;
  size_t b = out.size();
  if (b > a && out[b - 1] == '-') --b;
  if (b <= a) return "-";
  return out.substr(a, b - a);
}

size_t parser::isReference(std::string_view data, int tabSize) {
  const size_t n = data.size();
  if (n < 4) return 0;
  size_t i = 0;
  while (i < 3 && i < n && data[i] == ' ') ++i;
  if (i >= n || data[i] != '[') return 0;
  ++i;
  int noteId = 0;
  if ((flags & ExtFootnotes) && i < n && data[i] == '^') {
    noteId = 1;
    ++i;
  }
  const size_t idOffset = i;
  while (i < n && data[i] != ']') {
    if (isLineBreakByte(data[i])) return 0;
    ++i;
  }
  if (i >= n) return 0;
  const size_t idEnd = i;
  ++i;
  if (i >= n || data[i] != ':') return 0;
  ++i;
  while (i < n && isSpaceOrTab(data[i])) ++i;
  if (i < n && isLineBreakByte(data[i])) {
    ++i;
    if (data[i - 1] == '\r' && i < n && data[i] == '\n') ++i;
    while (i < n && isSpaceOrTab(data[i])) ++i;
  }
  if (i >= n) return 0;

  std::string_view id = data.substr(idOffset, idEnd - idOffset);
  reference ref;
  size_t lineEnd;
  if (noteId) {
    footnoteScan s = scanFootnote(*this, data, i, static_cast<size_t>(tabSize));
    lineEnd = s.blockEnd;
    ref.link = std::string(id);
    ref.title = std::move(s.contents);
    ref.noteId = 1;
    ref.hasBlock = s.hasBlock;
  } else {
    linkRefScan s = scanLinkRef(data, i);
    lineEnd = s.lineEnd;
    ref.link = std::string(data.substr(s.linkOffset, s.linkEnd - s.linkOffset));
    if (s.titleEnd > s.titleOffset) {
      ref.title =
          std::string(data.substr(s.titleOffset, s.titleEnd - s.titleOffset));
    }
    ref.expansionCost = referenceCost(ref.link, ref.title);
  }
  if (lineEnd == 0) return 0;
  refs.insert_or_assign(referenceKey(id), std::move(ref));
  return lineEnd;
}

template <class Output>
void parser::normalise(std::string_view input, Output& out) {
  const int tabSize = (flags & ExtTabSizeEight) ? 8 : 4;
  const size_t n = input.size();
  size_t beg = 0;
  size_t lastFencedCodeBlockEnd = 0;
  bool lastLineWasBlank = false;
  Buffer unused;
  // Most lines leave this pass as they came: input[verbatim, beg) holds such
  // lines, each with its line feed, and is copied in one piece when a line
  // that changes (or the end) comes.
  size_t verbatim = 0;
  // The first carriage return and the first tab at or after beg, each
  // found again once passed: most documents have neither, and a search for
  // one byte is the fastest there is.
  size_t nextCr = firstAtOrAfter(input, '\r', 0);
  size_t nextTab = firstAtOrAfter(input, '\t', 0);
  auto flushVerbatim = [&]() { out.copy(verbatim, beg); };
  while (beg < n) {
    // Lines that go through unchanged are passed over in one search; of
    // them only the last one's emptiness is needed (lastLineWasBlank).
    if (nextCr < beg) nextCr = firstAtOrAfter(input, '\r', beg);
    if (nextTab < beg) nextTab = firstAtOrAfter(input, '\t', beg);
    const size_t crOrTab = std::min(nextCr, nextTab);
    if (size_t next = nextLineToExamine(input, beg, crOrTab); next > beg) {
      lastLineWasBlank = next - 1 == beg || input[next - 2] == '\n';
      beg = next;
      if (beg >= n) break;
    }
    // Only definitions and fences (lineOpener) need the tests below.
    const unsigned char first = lineOpener(input, beg);
    if (first == '[') {
      if (size_t m = isReference(input.substr(beg), tabSize); m > 0) {
        flushVerbatim();
        beg += m;
        verbatim = beg;
        continue;
      }
    }
    size_t end = simd::findFirstOf<'\n', '\r', '\t'>(input, beg);
    const bool hasTab = end < n && input[end] == '\t';
    if (hasTab) end = simd::findLineBreak(input, end);

    if (flags & ExtFencedCode) {
      if (beg >= lastFencedCodeBlockEnd && (first == '`' || first == '~')) {
        // A complete fenced block: keep its lines as they are, and make sure
        // a blank line separates it from the text above.
        if (size_t m = fencedCode(unused, input.substr(beg), false); m > 0) {
          if (!lastLineWasBlank) {
            flushVerbatim();
            verbatim = beg;
            out.fill(1, '\n', beg);
          }
          lastFencedCodeBlockEnd = beg + m;
        }
      }
      lastLineWasBlank = end == beg;
    }

    const bool copied = !hasTab || end < lastFencedCodeBlockEnd;
    if (copied && end < n && input[end] == '\n') {
      beg = end + 1;  // stays in the verbatim run
      continue;
    }
    flushVerbatim();
    if (end > beg) {
      if (copied) {
        out.copy(beg, end);
      } else {
        expandTabs(out, input, beg, end, tabSize);
      }
    }
    size_t next = end;
    if (next < n && input[next] == '\r') ++next;
    if (next < n && input[next] == '\n') ++next;
    out.fill(1, '\n', next);
    beg = next;
    verbatim = beg;
  }
  flushVerbatim();
  indexes.forget(input);
  out.finish();
}

std::string parser::firstPass(std::string_view input) {
  std::string out;
  return std::string(firstPass(input, out));
}

std::string_view parser::firstPass(std::string_view input,
                                   std::string& storage) {
  firstPassAppender writer(input, storage);
  normalise(input, writer);
  if (writer.unchanged()) return input;
  return storage;
}

void parser::firstPassInPlace(std::string& text) {
  firstPassOverwriter writer(text);
  normalise(text, writer);
}

namespace {

// The most the buffer reserves when it is taken block by block: it then
// holds some kilobytes and the block being written, and a document that is
// one long block grows it only past this. Short of 4 MiB, where a process
// that asks for large pages on its big buffers (as the program does) would
// get them for this one too and keep the first resident for the whole run.
constexpr size_t kInPiecesReservation = (size_t{4} << 20) - 4096;

}  // namespace

std::string parser::secondPass(std::string_view text, OutputTaker* take,
                               OutputEditor* edit) {
  Buffer out;
  const size_t expected = text.size() + text.size() / 2;
  out.reserve(take ? std::min(expected, kInPiecesReservation) : expected);
  r->DocumentHeader(out);
  if (take || edit) {
    document = &out;
    outputTaker = take;
    outputEditor = edit;
  }
  block(out, text);
  if ((flags & ExtFootnotes) && !notes.empty()) {
    r->Footnotes(out, [&]() {
      inFootnoteList = true;
      int itemFlags = ListItemBeginningOfList;
      // Rendering a note may meet further references; index so they count.
      for (size_t k = 0; k < notes.size(); ++k) {
        reference* note = notes[k];
        Buffer body;
        if (note->hasBlock) {
          itemFlags |= ListItemContainsBlock;
          block(body, note->title);
        } else {
          parseInline(body, note->title);
        }
        r->FootnoteItem(out, note->link, body, itemFlags);
        itemFlags &= ~(ListItemBeginningOfList | ListItemContainsBlock);
      }
      return true;
    });
  }
  r->DocumentFooter(out);
  if (nesting != 0) invariantFailure("Nesting level did not end at zero");
  return out;
}

}  // namespace markdown
