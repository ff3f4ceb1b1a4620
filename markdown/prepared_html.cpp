// The HTML renderer's prepared output (prepared_html.h): the same document
// as the HTML renderer writes, put down as prepared HTML. Tags with
// attributes are still written as the HTML renderer writes them and marked
// untrusted, for the sanitizer to check.
#include "markdown/prepared_html.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "markdown/html_private.h"
#include "markdown/links.h"
#include "markdown/smartypants.h"
#include "text/find_bytes.h"

namespace markdown {

using sanitizer::AppendPreparedHtmlText;
using sanitizer::AppendPreparedText;
using sanitizer::AppendPreparedUntrusted;

PreparedElements::PreparedElements(const sanitizer::Policy& policy,
                                   bool trusting)
    : policy(policy),
      tagRules(trusting ? std::make_unique<const sanitizer::PreparedTagRules>(policy)
                        : nullptr),
      a(policy, "a", trusting),
      blockquote(policy, "blockquote", trusting),
      br(policy, "br", trusting),
      code(policy, "code", trusting),
      del(policy, "del", trusting),
      div(policy, "div", trusting),
      em(policy, "em", trusting),
      hr(policy, "hr", trusting),
      li(policy, "li", trusting),
      ol(policy, "ol", trusting),
      p(policy, "p", trusting),
      pre(policy, "pre", trusting),
      strong(policy, "strong", trusting),
      sub(policy, "sub", trusting),
      sup(policy, "sup", trusting),
      table(policy, "table", trusting),
      tbody(policy, "tbody", trusting),
      td(policy, "td", trusting),
      th(policy, "th", trusting),
      thead(policy, "thead", trusting),
      tr(policy, "tr", trusting),
      tt(policy, "tt", trusting),
      ul(policy, "ul", trusting),
      headings{{policy, "h1", trusting}, {policy, "h2", trusting}, {policy, "h3", trusting},
               {policy, "h4", trusting}, {policy, "h5", trusting}, {policy, "h6", trusting}} {
  if (!trusting) return;
  // What typography writes, decided by the sanitizer's own decoding and
  // escaping once.
  for (const char* html :
       {"&amp;", "&lt;", "&gt;", "&ldquo;", "&rdquo;", "&lsquo;", "&rsquo;",
        "&laquo;", "&raquo;", "&copy;", "&reg;", "&trade;", "&mdash;",
        "&ndash;", "&hellip;", "&frac12;", "&frac14;", "&frac34;",
        "&frasl;"}) {
    Reference r{html, {}};
    AppendPreparedHtmlText(r.prepared, html);
    referencesByLetter[html[1] - 'a'].push_back(
        static_cast<uint8_t>(typographyReferences.size()));
    typographyReferences.push_back(std::move(r));
  }
  sanitizer::AppendPreparedText(apostrophe, "'");
}

bool PreparedElements::allTrusted() const {
  // Links are written with attributes: only their end tag is bare.
  if (!a.endTrusted()) return false;
  for (const sanitizer::PreparedTag* tag :
       {&blockquote, &br, &code, &del, &div, &em, &hr, &li, &ol, &p, &pre,
        &strong, &sub, &sup, &table, &tbody, &td, &th, &thead, &tr, &tt, &ul}) {
    if (!tag->trusted()) return false;
  }
  for (const sanitizer::PreparedTag& tag : headings) {
    if (!tag.trusted()) return false;
  }
  return true;
}

namespace {

constexpr int kNotTaken =
    RenderSkipLinks | RenderSafelink | RenderToc | RenderCompletePage;

// HTML the renderer wrote itself (typography's fractions, the footnote
// return mark): its text decoded and written as the sanitizer writes text
// (as it stands in plain HTML), its tags marked untrusted. Returns whether
// it had tags.
bool appendGenerated(Buffer& out, std::string_view html, bool plain) {
  bool tags = false;
  size_t i = 0;
  while (i < html.size()) {
    size_t lt = html.find('<', i);
    if (lt == std::string_view::npos) lt = html.size();
    if (lt > i) {
      if (plain) {
        out.append(html.substr(i, lt - i));
      } else {
        AppendPreparedHtmlText(out, html.substr(i, lt - i));
      }
    }
    if (lt == html.size()) break;
    size_t gt = html.find('>', lt);
    gt = gt == std::string_view::npos ? html.size() : gt + 1;
    AppendPreparedUntrusted(out, html.substr(lt, gt - lt));
    tags = true;
    i = gt;
  }
  return tags;
}

// Whether prepared HTML with nothing untrusted in it holds a link's start
// tag: a link around it would be a link inside a link, which the sanitizer
// closes first.
bool holdsLink(std::string_view prepared) {
  for (size_t at = prepared.find("<a"); at != std::string_view::npos;
       at = prepared.find("<a", at + 2)) {
    const char after = at + 2 < prepared.size() ? prepared[at + 2] : '\0';
    if (after == ' ' || after == '>' || after == '/') return true;
  }
  return false;
}

class PreparedHtml : public Html {
 public:
  PreparedHtml(int flags, const PreparedElements& elements,
               const PreparedElements& plainElements, PreparedState& state)
      : Html(flags, "", "", {}),
        elements_(elements),
        plainElements_(plainElements),
        state_(state),
        switched_(state.switched),
        tags_(*elements.tagRules) {
    state_ = PreparedState();
    // A policy that leaves some tag of the renderer's to be decided in
    // place has everything read.
    state_.mustRead = !elements.allTrusted();
    if (flags & kNotTaken) {
      throw std::invalid_argument(
          "a prepared HTML renderer takes no flag that escapes or moves its "
          "own output");
    }
  }

  void AutoLink(Buffer& out, std::string_view link, int kind) override {
    scratch_.clear();
    Html::AutoLink(scratch_, link, kind);
    const size_t open = scratch_.find('>') + 1;
    if (switched_) {
      AppendPreparedUntrusted(out, std::string_view(scratch_).substr(0, open));
    } else {
      // The address as the HTML renderer writes it: references of the
      // link kept as they stand, the rest escaped.
      address_.assign(kind == LinkTypeEmail ? "mailto:" : "");
      if (kind != LinkTypeEmail) maybeWriteAbsolutePrefix(address_, link);
      entityEscapeWithSkip(address_, link, entityRanges(link));
      tags_.begin("a");
      tags_.attribute("href", address_);
      relAndTarget(link);
      written(tags_.write(out, false));
    }
    // The text as the HTML renderer wrote it, references and all.
    const size_t close = scratch_.rfind('<');
    writeHtmlText(out, std::string_view(scratch_).substr(open, close - open));
    e().a.end(out);
  }

  void BlockCode(Buffer& out, std::string_view text,
                 std::string_view lang) override {
    doubleSpace(out);
    scratch_.clear();
    Html::BlockCode(scratch_, "", lang);
    const size_t open = scratch_.find("<code");
    const size_t openEnd = scratch_.find('>', open) + 1;
    e().pre.start(out);
    if (openEnd == open + 6) {
      e().code.start(out);
    } else if (switched_) {
      AppendPreparedUntrusted(
          out, std::string_view(scratch_).substr(open, openEnd - open));
    } else {
      // The classes as the HTML renderer writes them: <code class="...">.
      const size_t value = open + 13;
      tags_.begin("code");
      tags_.attribute("class", std::string_view(scratch_).substr(
                                   value, openEnd - 2 - value));
      written(tags_.write(out, false));
    }
    writeText(out, text);
    e().code.end(out);
    e().pre.end(out);
    out.push_back('\n');
  }

  void BlockHtml(Buffer& out, std::string_view text) override {
    if (flags & RenderSkipHtml) return;
    doubleSpace(out);
    untrusted(out, text);
    out.push_back('\n');
  }

  void BlockQuote(Buffer& out, std::string_view text) override {
    doubleSpace(out);
    e().blockquote.start(out);
    out.push_back('\n');
    out.append(text);
    e().blockquote.end(out);
    out.push_back('\n');
  }

  void CodeSpan(Buffer& out, std::string_view text) override {
    e().code.start(out);
    writeText(out, text);
    e().code.end(out);
  }

  void DoubleEmphasis(Buffer& out, std::string_view text) override {
    e().strong.start(out);
    out.append(text);
    e().strong.end(out);
  }

  void Emphasis(Buffer& out, std::string_view text) override {
    if (text.empty()) return;
    e().em.start(out);
    out.append(text);
    e().em.end(out);
  }

  void Entity(Buffer& out, std::string_view entity) override {
    // A post repeats a few references (&nbsp;, &amp;, &copy;): each is
    // written through the sanitizer once per document and copied after
    // that. A whole reference ("&...;") reads the same wherever it stands.
    if (switched_ || entity.size() > kCachedEntityLength) {
      writeHtmlText(out, entity);
      return;
    }
    const size_t slot = (entity.size() * 7 + static_cast<uint8_t>(entity[1]) * 3 +
                         static_cast<uint8_t>(entity[entity.size() - 2])) %
                        entities_.size();
    CachedEntity& cached = entities_[slot];
    if (cached.entity != entity) {
      cached.entity.assign(entity);
      cached.prepared.clear();
      writeHtmlText(cached.prepared, entity);
    }
    out.append(cached.prepared);
  }

  void FootnoteItem(Buffer& out, std::string_view name, std::string_view text,
                    int itemFlags) override {
    if (itemFlags & (ListItemContainsBlock | ListItemBeginningOfList)) {
      doubleSpace(out);
    }
    const std::string slug = parameters.FootnoteAnchorPrefix + slugify(name);
    startTag(out, "li", {{"id", "fn:" + slug}});
    out.append(text);
    if (flags & RenderFootnoteReturnLinks) {
      writeText(out, " ");
      startTag(out, "a",
               {{"class", "footnote-return"}, {"href", "#fnref:" + slug}});
      written(appendGenerated(out, parameters.FootnoteReturnLinkContents,
                              switched_));
      e().a.end(out);
    }
    e().li.end(out);
    out.push_back('\n');
  }

  void FootnoteRef(Buffer& out, std::string_view ref, int id) override {
    const std::string slug = parameters.FootnoteAnchorPrefix + slugify(ref);
    startTag(out, "sup", {{"class", "footnote-ref"}, {"id", "fnref:" + slug}});
    startTag(out, "a", {{"rel", "footnote"}, {"href", "#fn:" + slug}});
    out.append(std::to_string(id));
    e().a.end(out);
    e().sup.end(out);
  }

  void Footnotes(Buffer& out, ContentCallback text) override {
    startTag(out, "div", {{"class", "footnotes"}});
    out.push_back('\n');
    HRule(out);
    List(out, text, ListTypeOrdered);
    e().div.end(out);
    out.push_back('\n');
  }

  void HRule(Buffer& out) override {
    doubleSpace(out);
    voidElement(out, e().hr);
  }

  void Header(Buffer& out, ContentCallback text, int level,
              std::string_view id) override {
    const size_t marker = out.size();
    doubleSpace(out);
    const sanitizer::PreparedTag& tag = e().heading(level);
    if (id.empty()) {
      tag.start(out);
    } else {
      const std::string finalId = parameters.HeaderIDPrefix +
                                  ensureUniqueHeaderID(id) +
                                  parameters.HeaderIDSuffix;
      address_.clear();
      attrEscape(address_, finalId);
      const char name[] = {'h', static_cast<char>('0' + level), '\0'};
      startTag(out, name, {{"id", address_}});
    }
    if (!text()) {
      out.resize(marker);
      return;
    }
    tag.end(out);
    out.push_back('\n');
  }

  void Image(Buffer& out, std::string_view link, std::string_view title,
             std::string_view alt) override {
    if (flags & RenderSkipImages) return;
    const bool selfClosing = (flags & RenderXhtml) != 0;
    if (switched_) {
      scratch_.clear();
      Html::Image(scratch_, link, title, alt);
      AppendPreparedUntrusted(
          out, std::string_view(scratch_).substr(0, scratch_.size() - 1));
    } else {
      tags_.begin("img");
      addressAttribute("src", link);
      escapedAttribute("alt", alt);
      if (!title.empty()) escapedAttribute("title", title);
      written(tags_.write(out, selfClosing));
    }
    out.push_back('\n');
  }

  void LineBreak(Buffer& out) override { voidElement(out, e().br); }

  void Link(Buffer& out, std::string_view link, std::string_view title,
            std::string_view content) override {
    if (switched_) {
      scratch_.clear();
      Html::Link(scratch_, link, title, "");
      AppendPreparedUntrusted(
          out, std::string_view(scratch_).substr(0, scratch_.size() - 4));
    } else {
      tags_.begin("a");
      addressAttribute("href", link);
      if (!title.empty()) escapedAttribute("title", title);
      relAndTarget(link);
      written(tags_.write(out, false));
      if (!state_.mustRead && holdsLink(content)) state_.mustRead = true;
    }
    out.append(content);
    e().a.end(out);
  }

  void List(Buffer& out, ContentCallback text, int listFlags) override {
    const size_t marker = out.size();
    const bool ordered = (listFlags & ListTypeOrdered) != 0;
    doubleSpace(out);
    (ordered ? e().ol : e().ul).start(out);
    if (!text()) {
      out.resize(marker);
      return;
    }
    (ordered ? e().ol : e().ul).end(out);
    out.push_back('\n');
  }

  void ListItem(Buffer& out, std::string_view text, int itemFlags) override {
    if (itemFlags & (ListItemContainsBlock | ListItemBeginningOfList)) {
      doubleSpace(out);
    }
    e().li.start(out);
    out.append(text);
    e().li.end(out);
    out.push_back('\n');
  }

  void NormalText(Buffer& out, std::string_view text) override {
    // The engine hands text over in many short runs: one with no byte that
    // typography replaces or the sanitizer escapes is copied here, and one
    // that only typography may change goes to it at once.
    if (text.size() <= 8 && !switched_) {
      bool escapes = false;
      bool typographic = false;
      for (const char c : text) {
        escapes |= sanitizer::kEscapedInText[static_cast<uint8_t>(c)];
        typographic |= smartypantsRewrites::kMembers[static_cast<uint8_t>(c)];
      }
      if (!(flags & RenderSmartypants)) typographic = false;
      if (!escapes) {
        if (typographic && !smartypantsKeeps(text)) {
          typography(out, text);
        } else if (text.size() == 1) {
          out.push_back(text[0]);
        } else {
          out.append(text.data(), text.size());
        }
        return;
      }
    }
    switchBeforeCarriageReturn(out, text);
    if (switched_) {
      if (!(flags & RenderSmartypants)) {
        attrEscape(out, text);
        return;
      }
      // Plain text, and a fraction's tags marked as the renderer's own.
      typography_.clear();
      Smartypants(typography_, text);
      written(appendGenerated(out, typography_, /*plain=*/true));
    } else if (!(flags & RenderSmartypants) ||
               smartypantsKeeps(text, smartypantsRewrites::find(text, 0))) {
      // Typography would write the text as it escapes it.
      AppendPreparedText(out, text);
    } else {
      typography(out, text);
    }
  }

  void Paragraph(Buffer& out, ContentCallback text) override {
    const size_t marker = out.size();
    doubleSpace(out);
    e().p.start(out);
    if (!text()) {
      out.resize(marker);
      return;
    }
    e().p.end(out);
    out.push_back('\n');
  }

  void RawHtmlTag(Buffer& out, std::string_view tag) override {
    if (flags & RenderSkipHtml) return;
    if ((flags & RenderSkipStyle) && isHtmlTag(tag, "style")) return;
    if ((flags & RenderSkipImages) && isHtmlTag(tag, "img")) return;
    untrusted(out, tag);
  }

  void StrikeThrough(Buffer& out, std::string_view text) override {
    e().del.start(out);
    out.append(text);
    e().del.end(out);
  }

  void Table(Buffer& out, std::string_view header, std::string_view body,
             const std::vector<int>&) override {
    doubleSpace(out);
    e().table.start(out);
    out.push_back('\n');
    e().thead.start(out);
    out.push_back('\n');
    out.append(header);
    e().thead.end(out);
    out.append("\n\n");
    e().tbody.start(out);
    out.push_back('\n');
    out.append(body);
    e().tbody.end(out);
    out.push_back('\n');
    e().table.end(out);
    out.push_back('\n');
  }

  void TableCell(Buffer& out, std::string_view text, int align) override {
    cell(out, text, align, e().td, "td");
  }

  void TableHeaderCell(Buffer& out, std::string_view text,
                       int align) override {
    cell(out, text, align, e().th, "th");
  }

  void TableRow(Buffer& out, std::string_view text) override {
    doubleSpace(out);
    e().tr.start(out);
    out.push_back('\n');
    out.append(text);
    out.push_back('\n');
    e().tr.end(out);
    out.push_back('\n');
  }

  void TitleBlock(Buffer& out, std::string_view text) override {
    scratch_.clear();
    Html::TitleBlock(scratch_, text);
    untrustedTag(out, scratch_);
  }

  void TripleEmphasis(Buffer& out, std::string_view text) override {
    e().strong.start(out);
    e().em.start(out);
    out.append(text);
    e().em.end(out);
    e().strong.end(out);
  }

 private:
  // Typography's text in the sanitizer's form: written as the HTML
  // renderer writes it, then copied with every byte that the sanitizer
  // writes otherwise (a reference, an apostrophe, a fraction's markup)
  // written as the sanitizer writes it.
  void typography(Buffer& out, std::string_view text) {
    typography_.clear();
    Smartypants(typography_, text);
    const std::string_view html = typography_;
    size_t run = 0;
    for (size_t i = simd::findFirstOf<'&', '\'', '<', '\r'>(html, 0);
         i < html.size();
         i = simd::findFirstOf<'&', '\'', '<', '\r'>(html, run)) {
      out.append(html.data() + run, i - run);
      run = i + 1;
      switch (html[i]) {
        case '\'':
          out.append(e().apostrophe);
          break;
        case '&': {
          const PreparedElements::Reference* known =
              e().typographyReference(html.substr(i));
          if (known == nullptr) {
            // Not typography's own: the sanitizer decodes the rest.
            AppendPreparedHtmlText(out, html.substr(i));
            return;
          }
          out.append(known->prepared);
          run = i + known->html.size();
          break;
        }
        case '<': {
          // A fraction's <sup>, </sup>, <sub> or </sub>.
          const size_t gt = html.find('>', i);
          const std::string_view tag = html.substr(i, gt + 1 - i);
          const bool end = tag[1] == '/';
          const std::string_view name = tag.substr(end ? 2 : 1, 3);
          const sanitizer::PreparedTag& element =
              name == "sup" ? e().sup : e().sub;
          if (name != "sup" && name != "sub") {
            untrustedTag(out, tag);
          } else if (end) {
            element.end(out);
            if (!element.endTrusted()) state_.mustRead = true;
          } else {
            element.start(out);
            if (!element.trusted()) state_.mustRead = true;
          }
          run = gt + 1;
          break;
        }
        default:  // a carriage return, folded as the sanitizer folds it
          run = i + (html.substr(i).starts_with("\r\n") ? 2 : 1);
          sanitizer::AppendPreparedText(out, html.substr(i, run - i));
          break;
      }
    }
    out.append(html.data() + run, html.size() - run);
  }

  // Literal text, and text written as HTML (references but no markup): in
  // the sanitizer's form, or as the HTML renderer writes it once switched.
  void writeText(Buffer& out, std::string_view literal) {
    switchBeforeCarriageReturn(out, literal);
    if (switched_) {
      attrEscape(out, literal);
    } else {
      sanitizer::AppendPreparedShortText(out, literal);
    }
  }
  void writeHtmlText(Buffer& out, std::string_view html) {
    switchBeforeCarriageReturn(out, html);
    if (switched_) {
      out.append(html);
    } else {
      AppendPreparedHtmlText(out, html);
    }
  }

  // Text that ends with a carriage return, or would once the engine has cut
  // what it may cut from the end of text (spaces, '!', '^', ASCII letters:
  // see renderer.h): the sanitizer folds it, with a line feed the next piece
  // of text may begin with, into one line feed, which only the plain HTML
  // shows. The renderer switches to plain HTML before it (rare: line
  // endings are mostly folded before the renderer sees them).
  void switchBeforeCarriageReturn(Buffer& out, std::string_view text) {
    // Text that ends in anything else the engine does not cut (a
    // reference's ';', say) cannot; almost all other text has no carriage
    // return at all, which a fast search rules out first.
    if (switched_ || text.empty()) return;
    const unsigned char last = text.back();
    const bool cuttable = last == ' ' || last == '!' || last == '^' ||
                          (last >= 'a' && last <= 'z') ||
                          (last >= 'A' && last <= 'Z');
    if ((!cuttable && last != '\r') ||
        std::memchr(text.data(), '\r', text.size()) == nullptr) {
      return;
    }
    const size_t cr = text.rfind('\r');
    for (size_t i = cr + 1; i < text.size(); ++i) {
      const unsigned char c = text[i];
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (c != ' ' && c != '!' && c != '^' && !letter) return;
    }
    sanitizer::AppendPreparedSwitch(out);
    switched_ = true;
    state_.mustRead = true;
  }

  // The author's HTML; first the switch to plain HTML when it could run on
  // into what follows it. Once switched, every later piece of the author's
  // HTML that could is preceded by a switch mark too, so that the sanitizer
  // meets one even when the renderer's output with the first was dropped
  // (text rendered only for the footnotes it numbers). Inlined into
  // RawHtmlTag, which a run of raw tags calls for every one.
  [[gnu::always_inline]] void untrusted(Buffer& out, std::string_view html) {
    // Comments, the most common HTML in posts, come to nothing to read.
    if (!switched_ && sanitizer::AppendPreparedComments(out, html)) return;
    if (sanitizer::PreparedUntrustedRunsOn(html)) {
      sanitizer::AppendPreparedSwitch(out);
      switched_ = true;
    }
    state_.mustRead = true;
    authorHtml_.append(out, html);
  }

  // A tag of the renderer's own that the sanitizer decides on.
  void untrustedTag(Buffer& out, std::string_view html) {
    state_.mustRead = true;
    AppendPreparedUntrusted(out, html);
  }

  // After the tag writer wrote a tag: whether the sanitizer must read it.
  void written(bool mustRead) {
    if (mustRead) state_.mustRead = true;
  }

  // "<br/>" or "<hr/>" (without XHTML "<br>"), then a line feed.
  void voidElement(Buffer& out, const sanitizer::PreparedTag& tag) {
    if (flags & RenderXhtml) {
      tag.selfClosing(out);
    } else {
      tag.start(out);
    }
    out.push_back('\n');
  }

  void cell(Buffer& out, std::string_view text, int align,
            const sanitizer::PreparedTag& tag, std::string_view name) {
    doubleSpace(out);
    switch (align) {
      case TableAlignmentLeft:
        startTag(out, name, {{"align", "left"}});
        break;
      case TableAlignmentRight:
        startTag(out, name, {{"align", "right"}});
        break;
      case TableAlignmentCenter:
        startTag(out, name, {{"align", "center"}});
        break;
      default:
        tag.start(out);
        break;
    }
    out.append(text);
    tag.end(out);
  }

  // A start tag with attributes, given as they stand between quotes in
  // HTML: as the sanitizer keeps it, or once switched as plain HTML.
  void startTag(
      Buffer& out, std::string_view name,
      std::initializer_list<std::pair<std::string_view, std::string_view>>
          attributes) {
    if (switched_) {
      scratch_.assign("<");
      scratch_.append(name);
      for (const auto& [key, value] : attributes) {
        scratch_.append(" ").append(key).append("=\"").append(value).append("\"");
      }
      scratch_.push_back('>');
      AppendPreparedUntrusted(out, scratch_);
      return;
    }
    tags_.begin(name);
    for (const auto& [key, value] : attributes) tags_.attribute(key, value);
    written(tags_.write(out, false));
  }

  // An attribute of the tag begun, holding `value` or the address `link`
  // (after the absolute prefix, for a relative one) as the HTML renderer
  // escapes them.
  void escapedAttribute(std::string_view key, std::string_view value) {
    scratch_.clear();
    attrEscape(scratch_, value);
    tags_.attribute(key, scratch_);
  }
  void addressAttribute(std::string_view key, std::string_view link) {
    scratch_.clear();
    maybeWriteAbsolutePrefix(scratch_, link);
    attrEscape(scratch_, link);
    tags_.attribute(key, scratch_);
  }

  // The rel and target the renderer's own flags give a link to another
  // site, as the HTML renderer writes them.
  void relAndTarget(std::string_view link) {
    if (isRelativeLink(link)) return;
    const bool nofollow = (flags & RenderNofollowLinks) != 0;
    const bool noreferrer = (flags & RenderNoreferrerLinks) != 0;
    if (nofollow || noreferrer) {
      tags_.attribute("rel", nofollow && noreferrer ? "nofollow noreferrer"
                             : nofollow           ? "nofollow"
                                                  : "noreferrer");
    }
    if (flags & RenderHrefTargetBlank) tags_.attribute("target", "_blank");
  }

  // The tags to write: the trusting ones, or those of plain HTML while
  // switched (which the sanitizer may end, where nothing the plain HTML
  // left bears on what follows).
  const PreparedElements& e() const {
    return switched_ ? plainElements_ : elements_;
  }

  const PreparedElements& elements_;
  const PreparedElements& plainElements_;
  PreparedState& state_;
  bool& switched_;
  sanitizer::PreparedTagWriter tags_;
  sanitizer::PreparedUntrustedWriter authorHtml_;
  // References already written, by a hash of their bytes.
  static constexpr size_t kCachedEntityLength = 32;
  struct CachedEntity {
    std::string entity;
    Buffer prepared;
  };
  std::array<CachedEntity, 16> entities_;
  Buffer scratch_;
  Buffer address_;
  Buffer typography_;
};

}  // namespace

std::unique_ptr<Renderer> NewPreparedHtmlRenderer(
    int flags, const PreparedElements& elements,
    const PreparedElements& plainElements, PreparedState& state) {
  return std::make_unique<PreparedHtml>(flags, elements, plainElements,
                                        state);
}

}  // namespace markdown
