// The parser record of one conversion and every grammar rule that works on it.
// Internal to the engine: rules recognise constructs and call the Renderer;
// they never write markup themselves.
//
// Conventions: a rule returns how many bytes of its data it consumed, 0 when
// the data does not start with its construct (and then it wrote nothing).
// Data handed to a block rule always ends with a line feed.
#pragma once

#include <array>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "markdown/bytes.h"
#include "markdown/document_index.h"
#include "markdown/expansion_budget.h"
#include "markdown/in_pieces.h"
#include "markdown/markdown.h"
#include "markdown/renderer.h"
#include "markdown/scratch_buffers.h"
#include "text/find_bytes.h"
#include "text/find_bytes_wide.h"

namespace markdown {

// A link reference or footnote definition.
struct reference {
  std::string link;   // destination; for a footnote its name as written
  std::string title;  // title; for a footnote its contents, ending in '\n'
  int noteId = 0;     // non-zero marks a footnote; its number once referenced
  bool hasBlock = false;  // footnote contents are rendered as blocks
  bool listed = false;    // a footnote already in the parser's notes
  // What each use of a link reference costs (referenceCost), counted once.
  size_t expansionCost = 0;
};

class parser;
class inlineScan;

// An inline handler: called at the trigger byte data[offset]; returns how
// many bytes from offset it consumed, 0 when nothing was recognised.
using inlineParser = size_t (*)(parser& p, Buffer& out, std::string_view data,
                                size_t offset);

// Every byte that may have an inline handler, whatever the extension bits:
// the inline loop asks the trigger table about these bytes only.
using inlineTriggers =
    simd::wideByteSet<'*', '_', '~', '`', '\n', '[', '<', '\\', '&', ':'>;

class parser {
 public:
  // `inputSize` sizes the expansion budgets (expansion_budget.h).
  // `growth` what the stages after the engine add to repeated constructs.
  parser(Renderer* renderer, int extensions, size_t inputSize = 0,
         const LaterGrowth& growth = {});

  Renderer* r;
  // Definitions by key: the id lower-cased (see referenceKey).
  std::unordered_map<std::string, reference> refs;
  // Handler by trigger byte, nullptr for none; shared by every parser with
  // the same extension bits.
  const std::array<inlineParser, 256>& inlineCallback;
  int flags;
  int nesting = 0;
  // The document's output buffer and who takes it as it is written; null
  // when the whole output is returned at the end.
  const Buffer* document = nullptr;
  OutputTaker* outputTaker = nullptr;
  OutputEditor* outputEditor = nullptr;
  int maxNesting = 16;
  bool insideLink = false;
  // True while the footnote list at the end is being rendered.
  bool inFootnoteList = false;
  // What repeated text (reference expansion, table padding, footnotes) may
  // still cost in this conversion.
  expansionBudgets budgets;
  // Footnotes in the order their references were met (may repeat a record).
  std::vector<reference*> notes;
  // Records made for inline footnotes; a list keeps pointers stable and
  // costs nothing in a document that has none.
  std::list<reference> inlineNotes;
  // Buffers the rules render into before handing the result on.
  scratchBuffers scratch;
  // Closing-line tables of the documents being parsed (document_index.h).
  documentIndexes indexes;
  // Look-ahead tables of the text the innermost parseInline call is parsing,
  // owned by that call (inline_scan.h); handlers run only inside it.
  inlineScan* scan = nullptr;
  // Sorted byte lengths of the keys in refs, gathered on the first lookup of
  // a long id: an id whose key has another length names no reference.
  std::optional<std::vector<size_t>> refKeyLengths;

  // Document passes (markdown.cpp). The first pass returns the normalised
  // text; firstPassInPlace normalises `text` where it is.
  std::string firstPass(std::string_view input);
  // The same text, without a copy when the pass changes nothing: `input`
  // itself, or else `storage`, which then holds the text.
  std::string_view firstPass(std::string_view input, std::string& storage);
  void firstPassInPlace(std::string& text);
  // With `take`, the document's output goes to it block by block.
  std::string secondPass(std::string_view text, OutputTaker* take = nullptr,
                         OutputEditor* edit = nullptr);
  // After a top-level block: hands the document's output over to the
  // taker, when there is one and enough is waiting. Handing over every
  // small block would cost a call and a restart each; 16 KiB still stays
  // in the cache between the two stages.
  static constexpr size_t kHandOverSize = size_t{16} << 10;
  // With an editor instead, it gets the whole buffer after every top-level
  // block.
  void handOver(Buffer& out) {
    if (&out != document || nesting != 1) return;
    if (outputEditor != nullptr) {
      if (!out.empty()) (*outputEditor)(out);
      return;
    }
    if (outputTaker == nullptr) return;
    if (out.size() < kHandOverSize) return;
    const size_t taken =
        (*outputTaker)(std::string_view(out.data(), out.size() - 1));
    if (taken > 0) out.erase(0, taken);
  }

  // Block dispatcher and paragraphs (block.cpp). `block` stops the program
  // when data does not end with a line feed.
  void block(Buffer& out, std::string_view data);
  size_t paragraph(Buffer& out, std::string_view data);
  void renderParagraph(Buffer& out, std::string_view data);
  size_t isEmpty(std::string_view data) const;

  // The inline loop (inline.cpp); named so because `inline` is reserved.
  void parseInline(Buffer& out, std::string_view data);

  // Reference and footnote definitions, read from the raw input (markdown.cpp).
  size_t isReference(std::string_view data, int tabSize);

  // Headers, rules, title block (block_header.cpp).
  bool isPrefixHeader(std::string_view data) const;
  size_t prefixHeader(Buffer& out, std::string_view data);
  int isUnderlinedHeader(std::string_view data) const;
  bool isHRule(std::string_view data) const;
  size_t titleBlock(Buffer& out, std::string_view data, bool render);

  // HTML blocks (block_html.cpp).
  size_t html(Buffer& out, std::string_view data, bool render);
  size_t htmlComment(Buffer& out, std::string_view data, bool render);
  size_t htmlHr(Buffer& out, std::string_view data, bool render);
  size_t htmlFindEnd(std::string_view tag, std::string_view data) const;

  // Fenced code (block_fenced_code.cpp) and tables (block_table.cpp).
  size_t fencedCode(Buffer& out, std::string_view data, bool render);
  size_t table(Buffer& out, std::string_view data);

  // Quotes, indented code, lists (block_quote.cpp, block_code.cpp,
  // block_list.cpp).
  size_t quotePrefix(std::string_view data) const;
  size_t quote(Buffer& out, std::string_view data);
  size_t codePrefix(std::string_view data) const;
  size_t code(Buffer& out, std::string_view data);
  size_t uliPrefix(std::string_view data) const;
  size_t oliPrefix(std::string_view data) const;
  size_t list(Buffer& out, std::string_view data, int flags);
  size_t listItem(Buffer& out, std::string_view data, int& flags);

 private:
  // The first pass over `input`, written to `out` (first_pass_output.h).
  template <class Output>
  void normalise(std::string_view input, Output& out);
};

// Length of the quote marker that starts `data` (up to three spaces, '>'
// and one optional space), 0 when there is none. Defined here so that the
// quote walk and the paragraph loop, which ask it once per line, inline it.
inline size_t parser::quotePrefix(std::string_view data) const {
  size_t i = 0;
  while (i < 3 && byteAt(data, i) == ' ') ++i;
  if (byteAt(data, i) != '>') return 0;
  ++i;
  if (byteAt(data, i) == ' ') ++i;
  return i;
}

// Key under which a reference id is stored and looked up: the id decoded as
// UTF-8 (invalid bytes as U+FFFD) with the simple lower-case mapping.
std::string referenceKey(std::string_view id);

// Appends `src` to `ob` with backslash escapes removed (inline_text.cpp).
void unescapeText(Buffer& ob, std::string_view src);

// Inline handlers, registered in the trigger table by the parser.
size_t emphasis(parser& p, Buffer& out, std::string_view data, size_t offset);
size_t codeSpan(parser& p, Buffer& out, std::string_view data, size_t offset);
size_t lineBreak(parser& p, Buffer& out, std::string_view data, size_t offset);
size_t escape(parser& p, Buffer& out, std::string_view data, size_t offset);
size_t entity(parser& p, Buffer& out, std::string_view data, size_t offset);
size_t link(parser& p, Buffer& out, std::string_view data, size_t offset);
size_t leftAngle(parser& p, Buffer& out, std::string_view data, size_t offset);
size_t autoLink(parser& p, Buffer& out, std::string_view data, size_t offset);

}  // namespace markdown
