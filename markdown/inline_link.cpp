// The '[' handler: inline and reference links, images, and footnote
// references. Positions below are indexes into the text of the inline pass.
#include <algorithm>
#include <string>

#include "markdown/bytes.h"
#include "markdown/inline_scan.h"
#include "markdown/links.h"
#include "markdown/parser.h"

namespace markdown {

namespace {

constexpr size_t npos = inlineScan::npos;

enum class linkType { normal, image, deferredFootnote, inlineFootnote };

// Ids up to this long are looked up directly; longer ones are first checked
// against the lengths of the stored keys, so that nested brackets cannot make
// every '[' build a key as long as the text.
constexpr size_t shortId = 64;

bool isQuote(unsigned char c) { return c == '\'' || c == '"'; }

// Sets insideLink for the rendering of a link's text and restores it.
class insideLinkScope {
 public:
  explicit insideLinkScope(parser& p) : p_(p), was_(p.insideLink) {
    p.insideLink = true;
  }
  ~insideLinkScope() { p_.insideLink = was_; }
  insideLinkScope(const insideLinkScope&) = delete;
  insideLinkScope& operator=(const insideLinkScope&) = delete;

 private:
  parser& p_;
  bool was_;
};

bool keyLengthExists(parser& p, size_t length) {
  if (!p.refKeyLengths) {
    std::vector<size_t> lengths;
    lengths.reserve(p.refs.size());
    for (const auto& entry : p.refs) lengths.push_back(entry.first.size());
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    p.refKeyLengths = std::move(lengths);
  }
  return std::binary_search(p.refKeyLengths->begin(), p.refKeyLengths->end(),
                            length);
}

reference* find(parser& p, std::string_view id) {
  auto it = p.refs.find(referenceKey(id));
  return it == p.refs.end() ? nullptr : &it->second;
}

// The reference named by a link's own text, text[from, to), whose line feeds
// are collapsed when it has any.
reference* lookupText(parser& p, inlineScan& scan, size_t from, size_t to,
                      bool hasLineFeed) {
  if (p.refs.empty()) return nullptr;
  if (to - from > shortId &&
      !keyLengthExists(p, scan.collapsedKeyLength(from, to))) {
    return nullptr;
  }
  std::string_view text = scan.text();
  if (!hasLineFeed) return find(p, text.substr(from, to - from));
  return find(p, scan.collapsedId(from, to));
}

// The reference named by the explicit id text[from, to). Many links can end
// in the same explicit id, so long ones are remembered.
reference* lookupExplicit(parser& p, inlineScan& scan, size_t from,
                          size_t to) {
  if (p.refs.empty()) return nullptr;
  std::string_view id = scan.text().substr(from, to - from);
  if (id.size() <= shortId) return find(p, id);
  reference* found = nullptr;
  if (scan.recallReference(from, found)) return found;
  found = find(p, id);
  scan.rememberReference(from, found);
  return found;
}

size_t expansionCost(const parser& p, const reference* ref, bool image) {
  return image ? p.budgets.imageUseCost(ref->expansionCost)
               : ref->expansionCost;
}

// Pays for writing the destination and title of `ref` once more; false
// when the reference budget cannot, and the reference then counts as
// undefined. Inline links (no `ref`) cost nothing.
bool takeExpansion(parser& p, const reference* ref, bool image) {
  return ref == nullptr || p.budgets.references.take(expansionCost(p, ref, image));
}

void refundExpansion(parser& p, const reference* ref, bool image) {
  if (ref != nullptr) p.budgets.references.refund(expansionCost(p, ref, image));
}

}  // namespace

size_t link(parser& p, Buffer& out, std::string_view data, size_t offset) {
  inlineScan& scan = *p.scan;
  const size_t n = data.size();
  const unsigned char before = offset > 0 ? data[offset - 1] : 0;
  const unsigned char after = byteAt(data, offset + 1);
  const bool footnotes = (p.flags & ExtFootnotes) != 0;

  // Inside link text "[[" and "[^" stay text.
  if (p.insideLink && (before == '[' || after == '^')) return 0;

  linkType kind = linkType::normal;
  if (before == '!') {
    kind = linkType::image;
  } else if (footnotes && before == '^') {
    kind = linkType::inlineFootnote;
  } else if (footnotes && after == '^') {
    kind = linkType::deferredFootnote;
  }

  // The link text runs to the bracket that closes the level opened here.
  const size_t textStart =
      offset + (kind == linkType::deferredFootnote ? 2 : 1);
  const size_t textEnd = scan.closingBracket(textStart);
  if (textEnd == npos) return 0;
  const bool textHasLineFeed = scan.next('\n', textStart) < textEnd;

  // Values collected for the output.
  std::string_view destination;
  std::string_view title;
  std::string_view noteName;  // for footnote kinds: the reference's link
  int noteId = 0;
  size_t consumedTo;  // index just past the construct
  // The definition whose destination and title a link or image would write
  // again; null for inline links.
  const reference* expanded = nullptr;

  // White space, line feeds included, may separate text and destination.
  size_t i = scan.skipWhite(textEnd + 1);
  if (i < n && data[i] == '(') {
    // Inline: ( destination "title" ); a ')' that is not escaped ends it.
    size_t linkB = scan.skipWhite(i + 1);
    size_t stop = scan.scanUnescaped(stopSet::destination, linkB);
    if (stop >= n) return 0;
    size_t linkE = stop;
    size_t close = stop;
    if (isQuote(data[stop])) {
      const size_t titleB = stop + 1;
      close = scan.scanUnescaped(stopSet::title, titleB);
      if (close >= n) return 0;
      if (close == titleB) {
        // ')' right after the opening quote: an empty title, and the
        // destination ends before the quote.
      } else {
        size_t titleE = scan.trimWhiteEnd(titleB + 1, close) - 1;
        if (isQuote(data[titleE])) {
          title = data.substr(titleB, titleE - titleB);
        } else {
          linkE = close;  // no title: the quote belongs to the destination
        }
      }
    }
    linkE = scan.trimWhiteEnd(linkB, linkE);
    if (data[linkB] == '<') ++linkB;
    if (linkE > linkB && data[linkE - 1] == '>') --linkE;
    if (linkE > linkB) destination = data.substr(linkB, linkE - linkB);
    noteName = destination;
    consumedTo = close + 1;
  } else if (i + 1 < n && data[i] == '[' && data[i + 1] != '^') {
    // Reference: [text][id], or [text][] naming itself.
    const size_t idB = i + 1;
    const size_t idE = scan.next(']', idB);
    if (idE >= n) return 0;
    reference* ref = idE > idB
                         ? lookupExplicit(p, scan, idB, idE)
                         : lookupText(p, scan, offset + 1, textEnd,
                                      textHasLineFeed);
    if (ref == nullptr) return 0;
    destination = ref->link;
    title = ref->title;
    noteName = ref->link;
    noteId = ref->noteId;
    expanded = ref;
    // A footnote reference writes the definition's name (its slug) again.
    if (kind == linkType::deferredFootnote ||
        kind == linkType::inlineFootnote) {
      if (!p.budgets.footnotes.take(p.budgets.footnoteUseCost(ref->link, {}))) {
        return 0;
      }
    }
    consumedTo = idE + 1;
  } else {
    // Shortcut: the text names the reference.
    if (kind == linkType::inlineFootnote) {
      std::string id = textHasLineFeed
                           ? scan.collapsedId(offset + 1, textEnd)
                           : std::string(data.substr(offset + 1,
                                                     textEnd - offset - 1));
      const int number = static_cast<int>(p.notes.size()) + 1;
      reference note;
      note.noteId = number;
      if (id.empty()) {
        note.link = "footnote-" + std::to_string(number);
      } else {
        note.link = slugify(id).substr(0, 16);
      }
      if (!p.budgets.footnotes.take(p.budgets.footnoteUseCost(note.link, id))) {
        return 0;
      }
      note.title = std::move(id);
      p.inlineNotes.push_back(std::move(note));
      p.notes.push_back(&p.inlineNotes.back());
      noteName = p.inlineNotes.back().link;
      noteId = number;
    } else {
      reference* ref = lookupText(p, scan, textStart, textEnd, textHasLineFeed);
      if (ref == nullptr) return 0;
      // Each reference in the text renders the footnote once more in the
      // list. One met in the list itself does not list a footnote that is
      // already there: a footnote that cites itself, or two that cite each
      // other, would fill the list until the budget ran out.
      if (kind == linkType::deferredFootnote &&
          !(p.inFootnoteList && ref->listed)) {
        if (!p.budgets.footnotes.take(
                p.budgets.footnoteUseCost(ref->link, ref->title))) {
          return 0;
        }
        ref->noteId = static_cast<int>(p.notes.size()) + 1;
        ref->listed = true;
        p.notes.push_back(ref);
      }
      destination = ref->link;
      title = ref->title;
      noteName = ref->link;
      noteId = ref->noteId;
      expanded = ref;
    }
    consumedTo = textEnd + 1;
  }

  const std::string_view text = data.substr(offset + 1, textEnd - offset - 1);
  if (kind == linkType::image) {
    if (!takeExpansion(p, expanded, true)) return 0;
    scratchBuffer addressScratch(p.scratch);
    Buffer& address = addressScratch.buffer();
    unescapeText(address, destination);
    if (address.empty()) {
      refundExpansion(p, expanded, true);
      return 0;  // an image needs somewhere to come from
    }
    if (!out.empty() && out.back() == '!') out.pop_back();
    p.r->Image(out, address, title, text);
    return consumedTo - offset;
  }

  if (kind == linkType::normal) {
    // Paid before anything is copied or rendered, so that references inside
    // the text see what is left; given back when the link is refused.
    if (!takeExpansion(p, expanded, false)) return 0;
    scratchBuffer addressScratch(p.scratch);
    Buffer& address = addressScratch.buffer();
    unescapeText(address, destination);
    if (address.empty()) {
      refundExpansion(p, expanded, false);
      // Rendering the text of a link that is refused anyway changes nothing,
      // unless an inline footnote in it would take a number. The text is
      // read once more after the refusal, so nested links of this kind
      // would double the work at every level: the footnote budget pays for
      // the extra reading.
      if (footnotes && scan.hasCaretBracket(offset + 1, textEnd) &&
          p.budgets.footnotes.take(text.size())) {
        scratchBuffer contentScratch(p.scratch);
        Buffer& content = contentScratch.buffer();
        insideLinkScope inside(p);
        p.parseInline(content, text);
      }
      return 0;
    }
    scratchBuffer contentScratch(p.scratch);
    Buffer& content = contentScratch.buffer();
    if (!text.empty()) {
      insideLinkScope inside(p);
      p.parseInline(content, text);
    }
    if (content.empty()) {
      refundExpansion(p, expanded, false);
      return 0;
    }
    p.r->Link(out, address, title, content);
    return consumedTo - offset;
  }

  // Footnote references: the text is rendered for what it does to the
  // footnote list, not shown.
  if (!text.empty()) {
    scratchBuffer contentScratch(p.scratch);
    Buffer& content = contentScratch.buffer();
    insideLinkScope inside(p);
    p.parseInline(content, text);
  }
  if (kind == linkType::inlineFootnote && !out.empty() && out.back() == '^') {
    out.pop_back();
  }
  p.r->FootnoteRef(out, noteName, noteId);
  return consumedTo - offset;
}

}  // namespace markdown
