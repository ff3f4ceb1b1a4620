// The HTML renderer's block output, with its construction, the escaping its
// operations share, the document operations and the table of contents. Span
// output is in html_span.cpp.

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "markdown/bytes.h"
#include "markdown/html_private.h"
#include "markdown/links.h"
#include "text/find_bytes.h"
#include "text/unicode.h"

namespace markdown {

namespace {

// Builds block-level HTML by appending to the caller's buffer, escaping code text and class names
// but copying rendered content as it stands. Paragraph, Header and List remember the buffer size,
// write the opening tag and cut the buffer back if the content callback returns false. With
// RenderToc set, Header also adds an entry to toc, sharing headerCount, currentLevel and headerIDs
// across the document. DocumentHeader records where the table belongs, so it has to run before the
// content, and DocumentFooter moves the content aside to insert the finished table there.
constexpr std::string_view kDefaultFootnoteReturnLinkContents =
    "<sup>[return]</sup>";

// Replacement for each byte that attrEscape must not copy; empty otherwise.
constexpr std::array<std::string_view, 256> kAttrEscapes = [] {
  // The entries set here must match the bytes attrEscape searches for: one only in the search
  // would be replaced by nothing, and one only in the table would never be looked up.
  std::array<std::string_view, 256> table{};
  table['"'] = "&quot;";
  table['&'] = "&amp;";
  table['<'] = "&lt;";
  table['>'] = "&gt;";
  return table;
}();

using unicode::whiteSpaceLength;

// Writes the opening of a code block: the words of `lang`, each without one
// leading '.', become its classes, the first one prefixed with "language-".
void writeCodeOpening(Buffer& out, std::string_view lang) {
  bool wroteClass = false;
  size_t i = 0;
  while (i < lang.size()) {
    size_t space = whiteSpaceLength(lang, i);
    if (space > 0) {
      i += space;
      continue;
    }
    // whiteSpaceLength was 0 at i, so the word holds at least one byte and front() below is valid.
    // For "go .numbered" the class becomes "language-go numbered", while a word that is only "."
    // is dropped.
    const size_t start = i;
    while (i < lang.size() && whiteSpaceLength(lang, i) == 0) ++i;
    std::string_view word = lang.substr(start, i - start);
    if (word.front() == '.') word.remove_prefix(1);
    if (word.empty()) continue;
    out.append(wroteClass ? " " : "<pre><code class=\"language-");
    attrEscape(out, word);
    wroteClass = true;
  }
  out.append(wroteClass ? "\">" : "<pre><code>");
}

}  // namespace

void attrEscape(Buffer& out, std::string_view src) {
  size_t mark = 0;
  for (size_t i = simd::findFirstOf<'"', '&', '<', '>'>(src, 0); i < src.size();
       i = simd::findFirstOf<'"', '&', '<', '>'>(src, mark)) {
    // Copies the plain stretch before the match in one go. For "a<b" i is 1, so "a" and then the
    // replacement go out, mark becomes 2, and the line after the loop writes "b".
    out.append(src.data() + mark, i - mark);
    out.append(kAttrEscapes[static_cast<unsigned char>(src[i])]);
    mark = i + 1;
  }
  out.append(src.data() + mark, src.size() - mark);
}

void entityEscapeWithSkip(Buffer& out, std::string_view src,
                          const std::vector<SkipRange>& skipRanges) {
  size_t end = 0;
  for (const SkipRange& range : skipRanges) {
    // The lengths are unsigned: a range starting before end would wrap the count and copy
    // everything that follows, which is why ranges must be ordered and separate.
    attrEscape(out, src.substr(end, range.first - end));
    out.append(src.substr(range.first, range.second - range.first));
    end = range.second;
  }
  attrEscape(out, src.substr(end));
}

void doubleSpace(Buffer& out) {
  if (!out.empty()) out.push_back('\n');
}

// Copies title and css, so the views passed in may end after construction. The typographic table
// is held by reference and has to outlive the renderer.
Html::Html(int flags, std::string_view title, std::string_view css,
           HtmlRendererParameters parameters)
    : flags(flags),
      closeTag((flags & RenderXhtml) ? " />\n" : ">\n"),
      title(title),
      css(css),
      parameters(std::move(parameters)),
      smartypants(markdown::smartypants(flags)) {
  // The constructor argument has been moved from and hides the member, so the default is set
  // through this->.
  if (this->parameters.FootnoteReturnLinkContents.empty()) {
    this->parameters.FootnoteReturnLinkContents =
        kDefaultFootnoteReturnLinkContents;
  }
}

std::unique_ptr<Renderer> NewHtmlRenderer(int flags, std::string_view title,
                                          std::string_view css) {
  return NewHtmlRendererWithParameters(flags, title, css, {});
}

std::unique_ptr<Renderer> NewHtmlRendererWithParameters(
    int flags, std::string_view title, std::string_view css,
    HtmlRendererParameters renderParameters) {
  return std::make_unique<Html>(flags, title, css,
                                std::move(renderParameters));
}

int Html::GetFlags() const { return flags; }

// Block output.

void Html::HRule(Buffer& out) {
  doubleSpace(out);
  out.append("<hr");
  out.append(closeTag);
}

void Html::BlockHtml(Buffer& out, std::string_view text) {
  if (flags & RenderSkipHtml) return;
  doubleSpace(out);
  out.append(text);
  out.push_back('\n');
}

void Html::BlockQuote(Buffer& out, std::string_view text) {
  doubleSpace(out);
  out.append("<blockquote>\n");
  out.append(text);
  out.append("</blockquote>\n");
}

void Html::BlockCode(Buffer& out, std::string_view text,
                     std::string_view lang) {
  doubleSpace(out);
  writeCodeOpening(out, lang);
  attrEscape(out, text);
  out.append("</code></pre>\n");
}

void Html::Paragraph(Buffer& out, ContentCallback text) {
  // The marker is taken before the separating newline, so that a false result from the callback
  // removes that newline along with the opening tag.
  const size_t marker = out.size();
  doubleSpace(out);
  out.append("<p>");
  if (!text()) {
    out.resize(marker);
    return;
  }
  out.append("</p>\n");
}

void Html::Header(Buffer& out, ContentCallback text, int level,
                  std::string_view id) {
  const size_t marker = out.size();
  doubleSpace(out);
  std::string finalId(id);
  // A header without an id is named by its number, "toc_0" for the first, because its table entry
  // needs a target. headerCount grows only in TocHeaderWithAnchor, so a header whose callback
  // returns false uses up no number.
  if (finalId.empty() && (flags & RenderToc)) {
    finalId = "toc_" + std::to_string(headerCount);
  }
  const std::string levelDigits = std::to_string(level);
  out.append("<h");
  out.append(levelDigits);
  if (!finalId.empty()) {
    finalId = parameters.HeaderIDPrefix + ensureUniqueHeaderID(finalId) +
              parameters.HeaderIDSuffix;
    out.append(" id=\"");
    attrEscape(out, finalId);
    out.append("\">");
  } else {
    out.push_back('>');
  }
  const size_t contentStart = out.size();
  if (!text()) {
    out.resize(marker);
    return;
  }
  if (flags & RenderToc) {
    // The heading is copied into toc, a separate buffer, so the view into out stays valid. finalId
    // carries prefix and suffix, so the link matches the id written above.
    TocHeaderWithAnchor(std::string_view(out).substr(contentStart), level,
                        finalId);
  }
  out.append("</h");
  out.append(levelDigits);
  out.append(">\n");
}

void Html::List(Buffer& out, ContentCallback text, int flags) {
  const size_t marker = out.size();
  const bool ordered = (flags & ListTypeOrdered) != 0;
  doubleSpace(out);
  out.append(ordered ? "<ol>" : "<ul>");
  if (!text()) {
    out.resize(marker);
    return;
  }
  out.append(ordered ? "</ol>\n" : "</ul>\n");
}

void Html::ListItem(Buffer& out, std::string_view text, int flags) {
  if (flags & (ListItemContainsBlock | ListItemBeginningOfList)) {
    doubleSpace(out);
  }
  out.append("<li>");
  out.append(text);
  out.append("</li>\n");
}

void Html::Table(Buffer& out, std::string_view header, std::string_view body,
                 const std::vector<int>&) {
  doubleSpace(out);
  out.append("<table>\n<thead>\n");
  out.append(header);
  out.append("</thead>\n\n<tbody>\n");
  out.append(body);
  out.append("</tbody>\n</table>\n");
}

void Html::TableRow(Buffer& out, std::string_view text) {
  doubleSpace(out);
  out.append("<tr>\n");
  out.append(text);
  out.append("\n</tr>\n");
}

void Html::tableCell(Buffer& out, std::string_view text, int align,
                     std::string_view tag) {
  doubleSpace(out);
  out.push_back('<');
  out.append(tag);
  switch (align) {
    case TableAlignmentLeft:
      out.append(" align=\"left\">");
      break;
    case TableAlignmentRight:
      out.append(" align=\"right\">");
      break;
    case TableAlignmentCenter:
      out.append(" align=\"center\">");
      break;
    default:
      out.push_back('>');
      break;
  }
  out.append(text);
  out.append("</");
  out.append(tag);
  out.push_back('>');
}

void Html::TableHeaderCell(Buffer& out, std::string_view text, int align) {
  tableCell(out, text, align, "th");
}

void Html::TableCell(Buffer& out, std::string_view text, int align) {
  tableCell(out, text, align, "td");
}

void Html::Footnotes(Buffer& out, ContentCallback text) {
  out.append("<div class=\"footnotes\">\n");
  HRule(out);
  List(out, text, ListTypeOrdered);
  out.append("</div>\n");
}

void Html::FootnoteItem(Buffer& out, std::string_view name,
                        std::string_view text, int flags) {
  if (flags & (ListItemContainsBlock | ListItemBeginningOfList)) {
    doubleSpace(out);
  }
  // FootnoteRef links to this id and carries the id the return link points at, so both must build
  // them from the same prefix and slugify result.
  const std::string slug = slugify(name);
  out.append("<li id=\"fn:");
  out.append(parameters.FootnoteAnchorPrefix);
  out.append(slug);
  out.append("\">");
  out.append(text);
  // The parameter flags holds list item bits and hides the member, so the renderer options are
  // read through this->.
  if (this->flags & RenderFootnoteReturnLinks) {
    out.append(" <a class=\"footnote-return\" href=\"#fnref:");
    out.append(parameters.FootnoteAnchorPrefix);
    out.append(slug);
    out.append("\">");
    out.append(parameters.FootnoteReturnLinkContents);
    out.append("</a>");
  }
  out.append("</li>\n");
}

void Html::TitleBlock(Buffer& out, std::string_view text) {
  if (text.substr(0, 2) == "% ") text.remove_prefix(2);
  out.append("<h1 class=\"title\">");
  size_t from = 0;
  for (size_t at = text.find("\n% "); at != std::string_view::npos;
       at = text.find("\n% ", from)) {
    // The length at + 1 - from keeps the newline, and at + 3 steps over it and the "% ". So "%
    // A\n% B" gives "A", a newline and "B".
    out.append(text.substr(from, at + 1 - from));
    from = at + 3;
  }
  out.append(text.substr(from));
  out.append("\n</h1>");
}

// Document operations.

void Html::DocumentHeader(Buffer& out) {
  // Returning here leaves tocMarker at 0, so for a fragment the table goes in at the very start of
  // the buffer.
  if (!(flags & RenderCompletePage)) return;
  std::string_view ending;
  if (flags & RenderXhtml) {
    out.append(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" ");
    out.append(
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n");
    out.append("<html xmlns=\"http://www.w3.org/1999/xhtml\">\n");
    ending = " /";
  } else {
    out.append("<!DOCTYPE html>\n");
    out.append("<html>\n");
  }
  out.append("<head>\n");
  out.append("  <title>");
  NormalText(out, title);
  out.append("</title>\n");
  out.append(
      "  <meta name=\"GENERATOR\" content=\"Orvantide Markdown Processor "
      "v1.1\"");
  out.append(ending);
  out.append(">\n");
  out.append("  <meta charset=\"utf-8\"");
  out.append(ending);
  out.append(">\n");
  if (!css.empty()) {
    out.append("  <link rel=\"stylesheet\" type=\"text/css\" href=\"");
    attrEscape(out, css);
    out.append("\"");
    out.append(ending);
    out.append(">\n");
  }
  out.append("</head>\n");
  out.append("<body>\n");
  tocMarker = out.size();
}

void Html::DocumentFooter(Buffer& out) {
  if (flags & RenderToc) {
    TocFinalize();
    // A document buffer shorter than the marker (never the engine's case)
    // simply has no content to move.
    const size_t marker = std::min(tocMarker, out.size());
    // The copy has to be made before the resize cuts the content off. With RenderOmitContents it
    // is then not written back.
    Buffer content = out.substr(marker);
    out.resize(marker);
    if (flags & RenderCompletePage) out.push_back('\n');
    out.append("<nav>\n");
    out.append(toc);
    out.append("</nav>\n");
    if (!(flags & (RenderCompletePage | RenderOmitContents))) {
      out.push_back('\n');
    }
    if (!(flags & RenderOmitContents)) out.append(content);
  }
  if (flags & RenderCompletePage) {
    out.append("\n</body>\n");
    out.append("</html>\n");
  }
}

// Header ids and the table of contents.

std::string Html::ensureUniqueHeaderID(std::string_view id) {
  std::string current(id);
  int steps = 0;
  // The stored number is the last suffix given out for that id. Three headers "x" become "x",
  // "x-1" and "x-2". If a header of its own already took "x-1", the second "x" moves on to that id
  // and becomes "x-1-1".
  for (auto found = headerIDs.find(current); found != headerIDs.end();
       found = headerIDs.find(current)) {
    if (++steps > kHeaderIdSteps) return uniqueFallbackHeaderID(current);
    const int count = found->second;
    std::string candidate = current + "-" + std::to_string(count + 1);
    if (headerIDs.find(candidate) == headerIDs.end()) {
      found->second = count + 1;
      current = std::move(candidate);
    } else {
      current += "-1";
    }
  }
  headerIDs.emplace(current, 0);
  return current;
}

std::string Html::uniqueFallbackHeaderID(std::string_view id) {
  // The counter only grows, so an id already handed out can stand in the
  // way of at most one attempt over the renderer's whole life.
  std::string candidate;
  do {
    candidate = std::string(id) + "-" + std::to_string(++headerIdFallbacks_);
  } while (headerIDs.find(candidate) != headerIDs.end());
  headerIDs.emplace(candidate, 0);
  return candidate;
}

void Html::TocHeaderWithAnchor(std::string_view text, int level,
                               std::string_view anchor) {
  while (currentLevel < level) {
    // An entry that is still last is reopened by cutting its 6-byte end tag and newline, so the
    // deeper list nests inside it. Otherwise a skipped level needs an empty item: a first header
    // of level 2 opens a list, an item and a second list.
    if (std::string_view(toc).ends_with("</li>\n")) {
      toc.resize(toc.size() - 6);
    } else if (currentLevel > 0) {
      toc.append("<li>");
    }
    if (!toc.empty()) toc.push_back('\n');
    toc.append("<ul>\n");
    ++currentLevel;
  }
  while (currentLevel > level) {
    toc.append("</ul>");
    // Lists below the top level sit inside an item, which has to be closed with them. Going from
    // level 3 to 1 closes two lists and two items.
    if (currentLevel > 1) toc.append("</li>\n");
    --currentLevel;
  }
  toc.append("<li><a href=\"#");
  if (anchor.empty()) {
    toc.append("toc_");
    toc.append(std::to_string(headerCount));
  } else {
    attrEscape(toc, anchor);
  }
  toc.append("\">");
  ++headerCount;
  toc.append(text);
  toc.append("</a></li>\n");
}

void Html::TocHeader(std::string_view text, int level) {
  TocHeaderWithAnchor(text, level, "");
}

// currentLevel stops at 1 and is not reset, so this may run only once per document; a second call
// would append another closing tag.
void Html::TocFinalize() {
  while (currentLevel > 1) {
    toc.append("</ul></li>\n");
    --currentLevel;
  }
  if (currentLevel > 0) toc.append("</ul>\n");
}

}  // namespace markdown
