// HTML blocks: a block-level element up to its closing tag, a comment, or a
// rule tag, handed to the renderer unchanged.
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "markdown/bytes.h"
#include "markdown/parser.h"
#include "text/ascii.h"

namespace markdown {

namespace {

// Tag names that open an HTML block; compared byte for byte, so only these
// lower-case forms count.
const std::unordered_set<std::string_view>& blockTags() {
  static const std::unordered_set<std::string_view> tags{
      "p",        "dl",      "h1",       "h2",         "h3",     "h4",
      "h5",       "h6",      "ol",       "ul",         "del",    "div",
      "ins",      "pre",     "form",     "math",       "table",  "iframe",
      "script",   "fieldset", "noscript", "blockquote", "video",  "aside",
      "canvas",   "figure",  "footer",   "header",     "hgroup", "output",
      "article",  "section", "progress", "figcaption"};
  return tags;
}

// Longer than every name in blockTags: a run this long names no block tag.
constexpr size_t kTagRunLimit = 11;

// The block tag named by the run of ASCII letters and digits that starts
// `data` (the bytes after a '<'), as stored in blockTags; empty if none.
std::string_view htmlFindTag(std::string_view data) {
  size_t n = 0;
  while (n < kTagRunLimit && isalnum(byteAt(data, n))) ++n;
  if (n == 0 || n == kTagRunLimit) return {};
  auto it = blockTags().find(data.substr(0, n));
  return it == blockTags().end() ? std::string_view() : *it;
}

// `text` without the line feeds at its end.
std::string_view withoutTrailingLineFeeds(std::string_view text) {
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

}  // namespace

size_t parser::htmlFindEnd(std::string_view tag, std::string_view data) const {
  const size_t size = data.size();
  const size_t len = tag.size();
  if (size < len + 3 || data[0] != '<' || data[1] != '/' ||
      data.substr(2, len) != tag || data[len + 2] != '>') {
    return 0;
  }
  size_t i = len + 3;
  size_t n = isEmpty(data.substr(i));
  if (n == 0) return 0;
  i = std::min(i + n, size);
  if (i >= size || (flags & ExtLaxHtmlBlocks)) return i;
  n = isEmpty(data.substr(i));
  if (n == 0) return 0;
  return std::min(i + n, size);
}

size_t parser::html(Buffer& out, std::string_view data, bool render) {
  if (byteAt(data, 0) != '<') return 0;
  std::string_view tag = htmlFindTag(data.substr(1));
  if (tag.empty()) {
    if (size_t n = htmlComment(out, data, render); n > 0) return n;
    return htmlHr(out, data, render);
  }
  if (tag == "ins" || tag == "del") return 0;

  // The block ends with the first "</tag>" after the opening '<' that
  // qualifies as a closing (see htmlFindEnd). Whether one qualifies does not
  // depend on where the search began, so one scan of the document lists them
  // all for every later block start.
  documentIndex& index = indexes.of(data);
  if (index.htmlFrom == nullptr || data.data() < index.htmlFrom) {
    index.htmlFrom = data.data();
    index.htmlClosings.clear();
    for (size_t p = data.find("</"); p != std::string_view::npos;
         p = data.find("</", p + 2)) {
      std::string_view name = htmlFindTag(data.substr(p + 2));
      if (name.empty() || byteAt(data, p + 2 + name.size()) != '>') continue;
      if (size_t j = htmlFindEnd(name, data.substr(p)); j > 0) {
        index.htmlClosings[name].push_back({data.data() + p, data.data() + p + j});
      }
    }
  }
  auto closings = index.htmlClosings.find(tag);
  if (closings == index.htmlClosings.end()) return 0;
  const closingAt* closing = firstClosingFrom(closings->second, data.data() + 1);
  if (closing == nullptr) return 0;

  const size_t end = static_cast<size_t>(closing->end - data.data());
  if (render) r->BlockHtml(out, withoutTrailingLineFeeds(data.substr(0, end)));
  return end;
}

size_t parser::htmlComment(Buffer& out, std::string_view data, bool render) {
  if (data.substr(0, 4) != "<!--") return 0;
  // Only the first "-->" counts, its '>' at index 5 or later (the dashes of
  // the opener may be part of it). Listed once per document.
  documentIndex& index = indexes.of(data);
  if (index.commentsFrom == nullptr || data.data() < index.commentsFrom) {
    index.commentsFrom = data.data();
    index.commentEnds.clear();
    for (size_t p = data.find("-->"); p != std::string_view::npos;
         p = data.find("-->", p + 1)) {
      const char* gt = data.data() + p + 2;
      index.commentEnds.push_back({gt, gt + 1});
    }
  }
  const closingAt* closing = firstClosingFrom(index.commentEnds, data.data() + 5);
  if (closing == nullptr) return 0;
  const size_t after = static_cast<size_t>(closing->end - data.data());
  if (after >= data.size()) return 0;
  size_t n = isEmpty(data.substr(after));
  if (n == 0) return 0;
  const size_t end = std::min(after + n, data.size());
  if (render) r->BlockHtml(out, withoutTrailingLineFeeds(data.substr(0, end)));
  return end;
}

size_t parser::htmlHr(Buffer& out, std::string_view data, bool render) {
  if (byteAt(data, 0) != '<' || ascii::lower(byteAt(data, 1)) != 'h' ||
      ascii::lower(byteAt(data, 2)) != 'r') {
    return 0;
  }
  const unsigned char c = byteAt(data, 3);
  if (c != ' ' && c != '/' && c != '>') return 0;
  size_t gt = 3;
  while (gt < data.size() && data[gt] != '>' && data[gt] != '\n') ++gt;
  if (byteAt(data, gt) != '>') return 0;
  size_t n = isEmpty(data.substr(gt + 1));
  if (n == 0) return 0;
  const size_t end = std::min(gt + 1 + n, data.size());
  if (render) r->BlockHtml(out, withoutTrailingLineFeeds(data.substr(0, end)));
  return end;
}

}  // namespace markdown
