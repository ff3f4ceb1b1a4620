// The HTML renderer's span-level and low-level output: emphasis, code spans,
// links, images, raw tags, footnote references and plain text with its
// typographic pass; and the address and tag tests they rely on.
#include <string>

#include "markdown/bytes.h"
#include "markdown/html_private.h"
#include "markdown/links.h"
#include "text/ascii.h"
#include "text/find_bytes.h"

namespace markdown {

namespace {

// Appends span markup to the caller's buffer. Emphasis spans and link content are copied as they
// stand and so must already be HTML, while code, addresses, titles and alt text are escaped here.
// Link, AutoLink and Image write attributes in pieces: each optional piece first closes the quote
// of the one before, and the caller closes the last. NormalText escapes plain text and, with
// RenderSmartypants set, sends it through the typographic callbacks, using a buffer kept in the
// renderer, so one renderer must not run on two threads at once.
constexpr bool isLowerLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

// Equivalent to scanning with htmlEntity(): a match needs the whole run of
// lower-case letters after the '&' to be 2 to 5 long and followed by ';',
// and no match can hold a second '&'.
std::vector<SkipRange> entityRanges(std::string_view link) {
  std::vector<SkipRange> ranges;
  for (size_t amp = link.find('&'); amp != std::string_view::npos;
       amp = link.find('&', amp + 1)) {
    size_t end = amp + 1;
    while (end < link.size() &&
           isLowerLetter(static_cast<unsigned char>(link[end]))) {
      ++end;
    }
    const size_t letters = end - amp - 1;
    if (letters >= 2 && letters <= 5 && byteAt(link, end) == ';') {
      // In "a&amp;b" amp is 1, end is 5 and letters is 3, giving the range 1 to 6 with the ';'
      // inside. Moving amp to the ';' makes the next search start after it.
      ranges.emplace_back(amp, end + 1);
      amp = end;
    }
  }
  return ranges;
}

bool isRelativeLink(std::string_view link) {
  if (link.empty()) return false;
  if (link[0] == '#') return true;
  if (link[0] != '/') return false;
  // "//host/x" names another host and so is not relative. An address such as "page.html" is not
  // either, as only a leading '#' or '/' counts.
  return link.size() == 1 || link[1] != '/';
}

size_t skipSpace(std::string_view tag, size_t i) {
  while (i < tag.size() && isspace(static_cast<unsigned char>(tag[i]))) ++i;
  return i;
}

size_t skipUntilCharIgnoreQuotes(std::string_view html, size_t start, char c) {
  bool inSingleQuote = false;
  bool inDoubleQuote = false;
  bool inBackquote = false;
  for (size_t i = start; i < html.size(); ++i) {
    const char b = html[i];
    if (b == '\'') {
      inSingleQuote = !inSingleQuote;
    } else if (b == '"') {
      inDoubleQuote = !inDoubleQuote;
    } else if (b == '`') {
      inBackquote = !inBackquote;
    } else if (b == c && !inSingleQuote && !inDoubleQuote && !inBackquote) {
      return i;
    }
  }
  // The same value results from a match at start itself, so callers cannot tell the two apart;
  // findHtmlTagPos treats both as failure.
  return start;
}

bool findHtmlTagPos(std::string_view tag, std::string_view tagname,
                    size_t& pos) {
  if (!tag.empty() && tag[0] != '<') return false;
  size_t i = skipSpace(tag, 1);
  if (i < tag.size() && tag[i] == '/') i = skipSpace(tag, i + 1);
  for (size_t j = 0; j < tagname.size() && i < tag.size(); ++j, ++i) {
    if (ascii::lower(static_cast<unsigned char>(tag[i])) !=
        static_cast<unsigned char>(tagname[j])) {
      return false;
    }
  }
  // Also catches an empty tag and one that ran out before the whole name was compared.
  if (i >= tag.size()) return false;
  const size_t close = skipUntilCharIgnoreQuotes(tag, i, '>');
  if (close <= i) return false;
  pos = close;
  return true;
}

bool isHtmlTag(std::string_view tag, std::string_view tagname) {
  size_t pos = 0;
  return findHtmlTagPos(tag, tagname, pos);
}

// Simple spans.

void Html::CodeSpan(Buffer& out, std::string_view text) {
  out.append("<code>");
  attrEscape(out, text);
  out.append("</code>");
}

void Html::Emphasis(Buffer& out, std::string_view text) {
  if (text.empty()) return;
  out.append("<em>");
  out.append(text);
  out.append("</em>");
}

void Html::DoubleEmphasis(Buffer& out, std::string_view text) {
  out.append("<strong>");
  out.append(text);
  out.append("</strong>");
}

void Html::TripleEmphasis(Buffer& out, std::string_view text) {
  out.append("<strong><em>");
  out.append(text);
  out.append("</em></strong>");
}

void Html::StrikeThrough(Buffer& out, std::string_view text) {
  out.append("<del>");
  out.append(text);
  out.append("</del>");
}

void Html::LineBreak(Buffer& out) {
  out.append("<br");
  out.append(closeTag);
}

void Html::Entity(Buffer& out, std::string_view entity) { out.append(entity); }

void Html::FootnoteRef(Buffer& out, std::string_view ref, int id) {
  // Has to give the same slug as FootnoteItem, since the two ids link to each other.
  const std::string slug = slugify(ref);
  out.append("<sup class=\"footnote-ref\" id=\"fnref:");
  out.append(parameters.FootnoteAnchorPrefix);
  out.append(slug);
  out.append("\"><a rel=\"footnote\" href=\"#fn:");
  out.append(parameters.FootnoteAnchorPrefix);
  out.append(slug);
  out.append("\">");
  out.append(std::to_string(id));
  out.append("</a></sup>");
}

// Links and images.

void Html::maybeWriteAbsolutePrefix(Buffer& out, std::string_view link) {
  if (parameters.AbsolutePrefix.empty() || !isRelativeLink(link)) return;
  out.append(parameters.AbsolutePrefix);
  // An address like "#top" gets a '/' after the prefix, "/x" does not. isRelativeLink has turned
  // down the empty address, so link[0] exists.
  if (link[0] != '/') out.push_back('/');
}

void Html::writeRelAndTarget(Buffer& out, std::string_view link) {
  if (isRelativeLink(link)) return;
  const bool nofollow = (flags & RenderNofollowLinks) != 0;
  const bool noreferrer = (flags & RenderNoreferrerLinks) != 0;
  if (nofollow || noreferrer) {
    // The leading quote ends the attribute before, and the new one is left open for the next piece
    // or the caller's closing quote. Both options together give the value "nofollow noreferrer".
    out.append("\" rel=\"");
    if (nofollow) out.append("nofollow");
    if (nofollow && noreferrer) out.push_back(' ');
    if (noreferrer) out.append("noreferrer");
  }
  if (flags & RenderHrefTargetBlank) out.append("\" target=\"_blank");
}

void Html::Image(Buffer& out, std::string_view link, std::string_view title,
                 std::string_view alt) {
  if (flags & RenderSkipImages) return;
  out.append("<img src=\"");
  maybeWriteAbsolutePrefix(out, link);
  attrEscape(out, link);
  out.append("\" alt=\"");
  attrEscape(out, alt);
  if (!title.empty()) {
    out.append("\" title=\"");
    attrEscape(out, title);
  }
  out.push_back('"');
  out.append(closeTag);
}

void Html::Link(Buffer& out, std::string_view link, std::string_view title,
                std::string_view content) {
  if ((flags & RenderSkipLinks) ||
      ((flags & RenderSafelink) && !isSafeLink(link))) {
    out.append("<tt>");
    attrEscape(out, content);
    out.append("</tt>");
    return;
  }
  out.append("<a href=\"");
  maybeWriteAbsolutePrefix(out, link);
  attrEscape(out, link);
  if (!title.empty()) {
    out.append("\" title=\"");
    attrEscape(out, title);
  }
  writeRelAndTarget(out, link);
  out.append("\">");
  out.append(content);
  out.append("</a>");
}

void Html::AutoLink(Buffer& out, std::string_view link, int kind) {
  // References already in the address are kept, so "&amp;" does not turn into "&amp;amp;".
  const std::vector<SkipRange> skipRanges = entityRanges(link);
  // Email addresses are exempt from the test, as they get their "mailto:" only below.
  if ((flags & RenderSafelink) && !isSafeLink(link) && kind != LinkTypeEmail) {
    out.append("<tt>");
    entityEscapeWithSkip(out, link, skipRanges);
    out.append("</tt>");
    return;
  }
  out.append("<a href=\"");
  if (kind == LinkTypeEmail) {
    out.append("mailto:");
  } else {
    maybeWriteAbsolutePrefix(out, link);
  }
  entityEscapeWithSkip(out, link, skipRanges);
  writeRelAndTarget(out, link);
  out.append("\">");
  // The longer prefix is tested first, because "mailto:" matches it too and would leave "//" in
  // the visible text.
  if (link.starts_with("mailto://")) {
    attrEscape(out, link.substr(9));
  } else if (link.starts_with("mailto:")) {
    attrEscape(out, link.substr(7));
  } else {
    entityEscapeWithSkip(out, link, skipRanges);
  }
  out.append("</a>");
}

void Html::RawHtmlTag(Buffer& out, std::string_view tag) {
  if (flags & RenderSkipHtml) return;
  if ((flags & RenderSkipStyle) && isHtmlTag(tag, "style")) return;
  if ((flags & RenderSkipLinks) && isHtmlTag(tag, "a")) return;
  if ((flags & RenderSkipImages) && isHtmlTag(tag, "img")) return;
  out.append(tag);
}

// Plain text.

void Html::NormalText(Buffer& out, std::string_view text) {
  if (flags & RenderSmartypants) {
    Smartypants(out, text);
  } else {
    attrEscape(out, text);
  }
}

void Html::Smartypants(Buffer& out, std::string_view text) {
  smartypantsData smrt;
  // Most runs have nothing to escape and are walked where they are.
  std::string_view escaped = text;
  if (simd::findFirstOf<'"', '&', '<', '>'>(text, 0) < text.size()) {
    // attrEscape appends, so the last run has to be cleared first. escaped then views this buffer,
    // which must not change during the loop.
    escapedRun_.clear();
    attrEscape(escapedRun_, text);
    escaped = escapedRun_;
  }
  size_t mark = 0;
  for (size_t i = smartypantsTriggers::find(escaped, 0); i < escaped.size();
       i = smartypantsTriggers::find(escaped, i + 1)) {
    const unsigned char c = static_cast<unsigned char>(escaped[i]);
    const smartCallback callback = smartypants[c];
    // A trigger without a callback stays in the pending text, since mark is not moved.
    if (callback == nullptr) continue;
    // The text before the trigger has to go out first, because the callback is handed the same
    // buffer for its replacement.
    out.append(escaped.data() + mark, i - mark);
    const unsigned char previousChar =
        i > 0 ? static_cast<unsigned char>(escaped[i - 1]) : 0;
    // The result counts the bytes used up after the trigger. A trigger at 4 with a result of 2
    // moves i to 6 and mark to 7, where the search resumes.
    i += callback(out, smrt, previousChar, escaped.substr(i));
    mark = i + 1;
  }
  if (mark < escaped.size()) {
    out.append(escaped.data() + mark, escaped.size() - mark);
  }
}

}  // namespace markdown
