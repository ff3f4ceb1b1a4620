// The contract between the Markdown parser and an output format.
//
// The parser recognises constructs and calls one operation per construct; a
// renderer appends markup to the buffer it is handed and knows nothing of the
// Markdown grammar. Arguments are either raw input text (the renderer escapes
// it) or content already rendered by the same renderer (copied unchanged).
//
// Tail contract: the parser sometimes cuts bytes it handed to NormalText a
// moment earlier (trailing spaces, the '!' before an image, the '^' before an
// inline footnote, the scheme letters before a bare URL). NormalText must
// therefore write spaces, '!', '^' and ASCII letters unchanged and last.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <quorbel_markdown/markdown/function_ref.h>
#include <quorbel_markdown/text/export.h>

namespace markdown {

// A growable byte buffer; renderers append to it and the parser may cut it
// back to an earlier length.
using Buffer = std::string;

// Renders a construct's content into the buffer the operation received and
// returns true when it did so. Run exactly once by the operation it is given to.
using ContentCallback = FunctionRef<bool()>;

// List flags, shared by a list and its items.
constexpr int ListTypeOrdered = 0x1;
constexpr int ListItemContainsBlock = 0x2;
constexpr int ListItemBeginningOfList = 0x4;
constexpr int ListItemEndOfList = 0x8;

// Table column alignments (Center is Left | Right).
constexpr int TableAlignmentLeft = 1;
constexpr int TableAlignmentRight = 2;
constexpr int TableAlignmentCenter = 3;

// Kinds of automatic link.
constexpr int LinkTypeNotAutolink = 0;
constexpr int LinkTypeNormal = 1;
constexpr int LinkTypeEmail = 2;

class QUORBEL_MARKDOWN_API Renderer {
 public:
  virtual ~Renderer() = default;

  // A link whose target and text are `link` (escapes removed).
  virtual void AutoLink(Buffer& out, std::string_view link, int kind) = 0;
  // Raw code lines, each with its line feed; `lang` is a fence's info string.
  virtual void BlockCode(Buffer& out, std::string_view text,
                         std::string_view lang) = 0;
  // A raw HTML block without its trailing line feeds.
  virtual void BlockHtml(Buffer& out, std::string_view text) = 0;
  // Rendered block content of a quotation.
  virtual void BlockQuote(Buffer& out, std::string_view text) = 0;
  // Raw code of a code span.
  virtual void CodeSpan(Buffer& out, std::string_view text) = 0;
  // Called last; may rearrange what was written since DocumentHeader.
  virtual void DocumentFooter(Buffer& out) = 0;
  // Called first, with the empty document buffer.
  virtual void DocumentHeader(Buffer& out) = 0;
  virtual void DoubleEmphasis(Buffer& out, std::string_view text) = 0;
  virtual void Emphasis(Buffer& out, std::string_view text) = 0;
  // A character reference exactly as written, '&' to ';'.
  virtual void Entity(Buffer& out, std::string_view entity) = 0;
  // One footnote: its name and its already rendered body.
  virtual void FootnoteItem(Buffer& out, std::string_view name,
                            std::string_view text, int flags) = 0;
  // A reference mark to footnote `id` named `ref`.
  virtual void FootnoteRef(Buffer& out, std::string_view ref, int id) = 0;
  // The footnote section; `text` renders every FootnoteItem.
  virtual void Footnotes(Buffer& out, ContentCallback text) = 0;
  // The renderer's option bits.
  virtual int GetFlags() const = 0;
  virtual void HRule(Buffer& out) = 0;
  // A header of `level` 1..6 whose inline content `text` renders.
  virtual void Header(Buffer& out, ContentCallback text, int level,
                      std::string_view id) = 0;
  // An image: unescaped address, raw title, raw alt text.
  virtual void Image(Buffer& out, std::string_view link,
                     std::string_view title, std::string_view alt) = 0;
  virtual void LineBreak(Buffer& out) = 0;
  // A link: unescaped address, raw title, rendered content.
  virtual void Link(Buffer& out, std::string_view link, std::string_view title,
                    std::string_view content) = 0;
  // A list whose items `text` renders through ListItem.
  virtual void List(Buffer& out, ContentCallback text, int flags) = 0;
  // One rendered item, without trailing line feeds.
  virtual void ListItem(Buffer& out, std::string_view text, int flags) = 0;
  // A run of raw plain text (see the tail contract above).
  virtual void NormalText(Buffer& out, std::string_view text) = 0;
  virtual void Paragraph(Buffer& out, ContentCallback text) = 0;
  // One raw tag, '<' to '>'.
  virtual void RawHtmlTag(Buffer& out, std::string_view tag) = 0;
  virtual void StrikeThrough(Buffer& out, std::string_view text) = 0;
  // Rendered header row and body rows; one alignment per column.
  virtual void Table(Buffer& out, std::string_view header,
                     std::string_view body,
                     const std::vector<int>& columnData) = 0;
  virtual void TableCell(Buffer& out, std::string_view text, int align) = 0;
  virtual void TableHeaderCell(Buffer& out, std::string_view text,
                               int align) = 0;
  virtual void TableRow(Buffer& out, std::string_view text) = 0;
  // Raw '%' lines joined by line feeds.
  virtual void TitleBlock(Buffer& out, std::string_view text) = 0;
  virtual void TripleEmphasis(Buffer& out, std::string_view text) = 0;
};

}  // namespace markdown
