// The HTML renderer's class and the escaping and tag helpers its operations
// share. Internal: the engine's users go through markdown/html.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "markdown/html.h"
#include "markdown/renderer.h"
#include "markdown/smartypants.h"

namespace markdown {

// A byte range [first, second) of a string.
using SkipRange = std::pair<size_t, size_t>;

// Appends `src` with '"', '&', '<' and '>' replaced by "&quot;", "&amp;",
// "&lt;" and "&gt;"; every other byte is copied unchanged.
void attrEscape(Buffer& out, std::string_view src);

// attrEscape, except that the bytes of each range in `skipRanges` (ascending,
// not overlapping) are copied unchanged.
void entityEscapeWithSkip(Buffer& out, std::string_view src,
                          const std::vector<SkipRange>& skipRanges);

// Ranges of the character references "&[a-z]{2,5};" in `link`, left to
// right without overlap: what an automatic link writes as they stand.
std::vector<SkipRange> entityRanges(std::string_view link);

// Appends "\n" unless `out` is empty, so a block starts on a fresh line.
void doubleSpace(Buffer& out);

// True for "#...", "/" and "/x..." where x is not '/': an address within the
// same site.
bool isRelativeLink(std::string_view link);

// Index of the first `c` at or after `start` outside single-, double- and
// back-quoted runs (each quote kind toggles on its own); `start` if none.
size_t skipUntilCharIgnoreQuotes(std::string_view html, size_t start, char c);

// Index of the first byte at or after `i` that is not white space.
size_t skipSpace(std::string_view tag, size_t i);

// When `tag` is an opening or closing tag whose name starts with `tagname`
// (lower case) and which has something between the name and its closing '>',
// sets `pos` to the index of that '>' and returns true.
bool findHtmlTagPos(std::string_view tag, std::string_view tagname,
                    size_t& pos);

// findHtmlTagPos without the position.
bool isHtmlTag(std::string_view tag, std::string_view tagname);

class Html : public Renderer {
 public:
  Html(int flags, std::string_view title, std::string_view css,
       HtmlRendererParameters parameters);

  void AutoLink(Buffer& out, std::string_view link, int kind) override;
  void BlockCode(Buffer& out, std::string_view text,
                 std::string_view lang) override;
  void BlockHtml(Buffer& out, std::string_view text) override;
  void BlockQuote(Buffer& out, std::string_view text) override;
  void CodeSpan(Buffer& out, std::string_view text) override;
  void DocumentFooter(Buffer& out) override;
  void DocumentHeader(Buffer& out) override;
  void DoubleEmphasis(Buffer& out, std::string_view text) override;
  void Emphasis(Buffer& out, std::string_view text) override;
  void Entity(Buffer& out, std::string_view entity) override;
  void FootnoteItem(Buffer& out, std::string_view name, std::string_view text,
                    int flags) override;
  void FootnoteRef(Buffer& out, std::string_view ref, int id) override;
  void Footnotes(Buffer& out, ContentCallback text) override;
  int GetFlags() const override;
  void HRule(Buffer& out) override;
  void Header(Buffer& out, ContentCallback text, int level,
              std::string_view id) override;
  void Image(Buffer& out, std::string_view link, std::string_view title,
             std::string_view alt) override;
  void LineBreak(Buffer& out) override;
  void Link(Buffer& out, std::string_view link, std::string_view title,
            std::string_view content) override;
  void List(Buffer& out, ContentCallback text, int flags) override;
  void ListItem(Buffer& out, std::string_view text, int flags) override;
  void NormalText(Buffer& out, std::string_view text) override;
  void Paragraph(Buffer& out, ContentCallback text) override;
  void RawHtmlTag(Buffer& out, std::string_view tag) override;
  void StrikeThrough(Buffer& out, std::string_view text) override;
  void Table(Buffer& out, std::string_view header, std::string_view body,
             const std::vector<int>& columnData) override;
  void TableCell(Buffer& out, std::string_view text, int align) override;
  void TableHeaderCell(Buffer& out, std::string_view text, int align) override;
  void TableRow(Buffer& out, std::string_view text) override;
  void TitleBlock(Buffer& out, std::string_view text) override;
  void TripleEmphasis(Buffer& out, std::string_view text) override;

  // Escapes `text` and runs it through the typographic table; quote state
  // starts fresh for every call.
  void Smartypants(Buffer& out, std::string_view text);
  // Writes AbsolutePrefix (and a '/' if `link` lacks one) before a relative
  // address; nothing otherwise.
  void maybeWriteAbsolutePrefix(Buffer& out, std::string_view link);
  // `id`, or a suffixed variant never handed out before; records the result.
  // Ids made to clash on purpose (x, x-1, x-1-1, ... and then many x) would
  // make each call walk the whole chain; after kHeaderIdSteps steps the id
  // gets a numbered suffix instead, still unique (uniqueFallbackHeaderID).
  std::string ensureUniqueHeaderID(std::string_view id);
  // Adds a table-of-contents entry linking to `anchor` ("toc_N" if empty).
  void TocHeaderWithAnchor(std::string_view text, int level,
                           std::string_view anchor);
  void TocHeader(std::string_view text, int level);
  // Closes every list still open in the table of contents.
  void TocFinalize();

  int flags;
  std::string closeTag;
  std::string title;
  std::string css;
  HtmlRendererParameters parameters;
  size_t tocMarker = 0;
  int headerCount = 0;
  int currentLevel = 0;
  Buffer toc;
  std::unordered_map<std::string, int> headerIDs;
  const smartypantsRenderer& smartypants;

 private:
  // Ordinary documents need at most three steps; see ensureUniqueHeaderID.
  static constexpr int kHeaderIdSteps = 16;
  // `id` followed by "-" and the next number of a renderer-wide counter that
  // makes it unique; records the result.
  std::string uniqueFallbackHeaderID(std::string_view id);
  int headerIdFallbacks_ = 0;

  // Writes " rel=..." and " target=..." pieces for a non-relative link.
  void writeRelAndTarget(Buffer& out, std::string_view link);
  void tableCell(Buffer& out, std::string_view text, int align,
                 std::string_view tag);

  // Reused by Smartypants for the escaped run, so plain text costs no
  // allocation per run.
  Buffer escapedRun_;
};

}  // namespace markdown
