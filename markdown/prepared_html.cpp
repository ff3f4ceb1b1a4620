// The HTML renderer's prepared output (prepared_html.h): the same document
// as the HTML renderer writes, put down as prepared HTML. Tags with
// attributes are still written as the HTML renderer writes them and marked
// untrusted, for the sanitizer to check.
#include "markdown/prepared_html.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "markdown/html_private.h"
#include "markdown/links.h"

namespace markdown {

using sanitizer::AppendPreparedHtmlText;
using sanitizer::AppendPreparedText;
using sanitizer::AppendPreparedUntrusted;

PreparedElements::PreparedElements(const sanitizer::Policy& policy,
                                   bool trusting)
    : policy(policy),
      a(policy, "a", trusting),
      blockquote(policy, "blockquote", trusting),
      br(policy, "br", trusting),
      code(policy, "code", trusting),
      del(policy, "del", trusting),
      em(policy, "em", trusting),
      hr(policy, "hr", trusting),
      li(policy, "li", trusting),
      ol(policy, "ol", trusting),
      p(policy, "p", trusting),
      pre(policy, "pre", trusting),
      strong(policy, "strong", trusting),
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
               {policy, "h4", trusting}, {policy, "h5", trusting}, {policy, "h6", trusting}} {}

namespace {

constexpr int kNotTaken =
    RenderSkipLinks | RenderSafelink | RenderToc | RenderCompletePage;

// HTML the renderer wrote itself (typography's fractions, the footnote
// return mark): its text decoded and written as the sanitizer writes text
// (as it stands in plain HTML), its tags marked untrusted.
void appendGenerated(Buffer& out, std::string_view html, bool plain) {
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
    i = gt;
  }
}

class PreparedHtml : public Html {
 public:
  PreparedHtml(int flags, const PreparedElements& elements,
               const PreparedElements& plainElements, bool& switched)
      : Html(flags, "", "", {}),
        e_(&elements),
        plainElements_(plainElements),
        switched_(switched) {
    switched_ = false;
    if (flags & kNotTaken) {
      throw std::invalid_argument(
          "a prepared HTML renderer takes no flag that escapes or moves its "
          "own output");
    }
  }

  void AutoLink(Buffer& out, std::string_view link, int kind) override {
    scratch_.clear();
    Html::AutoLink(scratch_, link, kind);
    // The opening tag, to be checked; the text as the HTML renderer wrote
    // it, references and all; the end tag.
    const size_t open = scratch_.find('>') + 1;
    AppendPreparedUntrusted(out, std::string_view(scratch_).substr(0, open));
    const size_t close = scratch_.rfind('<');
    writeHtmlText(out, std::string_view(scratch_).substr(open, close - open));
    e_->a.end(out);
  }

  void BlockCode(Buffer& out, std::string_view text,
                 std::string_view lang) override {
    doubleSpace(out);
    scratch_.clear();
    Html::BlockCode(scratch_, "", lang);
    const size_t open = scratch_.find("<code") ;
    const size_t openEnd = scratch_.find('>', open) + 1;
    if (openEnd == open + 6) {
      e_->pre.start(out);
      e_->code.start(out);
    } else {
      AppendPreparedUntrusted(out, std::string_view(scratch_).substr(0, openEnd));
    }
    writeText(out, text);
    e_->code.end(out);
    e_->pre.end(out);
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
    e_->blockquote.start(out);
    out.push_back('\n');
    out.append(text);
    e_->blockquote.end(out);
    out.push_back('\n');
  }

  void CodeSpan(Buffer& out, std::string_view text) override {
    e_->code.start(out);
    writeText(out, text);
    e_->code.end(out);
  }

  void DoubleEmphasis(Buffer& out, std::string_view text) override {
    e_->strong.start(out);
    out.append(text);
    e_->strong.end(out);
  }

  void Emphasis(Buffer& out, std::string_view text) override {
    if (text.empty()) return;
    e_->em.start(out);
    out.append(text);
    e_->em.end(out);
  }

  void Entity(Buffer& out, std::string_view entity) override {
    writeHtmlText(out, entity);
  }

  void FootnoteItem(Buffer& out, std::string_view name, std::string_view text,
                    int itemFlags) override {
    if (itemFlags & (ListItemContainsBlock | ListItemBeginningOfList)) {
      doubleSpace(out);
    }
    const std::string slug = slugify(name);
    AppendPreparedUntrusted(out, "<li id=\"fn:" +
                                     parameters.FootnoteAnchorPrefix + slug +
                                     "\">");
    out.append(text);
    if (flags & RenderFootnoteReturnLinks) {
      writeText(out, " ");
      AppendPreparedUntrusted(out,
                              "<a class=\"footnote-return\" href=\"#fnref:" +
                                  parameters.FootnoteAnchorPrefix + slug +
                                  "\">");
      appendGenerated(out, parameters.FootnoteReturnLinkContents, switched_);
      e_->a.end(out);
    }
    e_->li.end(out);
    out.push_back('\n');
  }

  void FootnoteRef(Buffer& out, std::string_view ref, int id) override {
    const std::string slug = slugify(ref);
    AppendPreparedUntrusted(
        out, "<sup class=\"footnote-ref\" id=\"fnref:" +
                 parameters.FootnoteAnchorPrefix + slug +
                 "\"><a rel=\"footnote\" href=\"#fn:" +
                 parameters.FootnoteAnchorPrefix + slug + "\">");
    out.append(std::to_string(id));
    e_->a.end(out);
    e_->sup.end(out);
  }

  void Footnotes(Buffer& out, ContentCallback text) override {
    AppendPreparedUntrusted(out, "<div class=\"footnotes\">");
    out.push_back('\n');
    HRule(out);
    List(out, text, ListTypeOrdered);
    AppendPreparedUntrusted(out, "</div>");
    out.push_back('\n');
  }

  void HRule(Buffer& out) override {
    doubleSpace(out);
    voidElement(out, e_->hr);
  }

  void Header(Buffer& out, ContentCallback text, int level,
              std::string_view id) override {
    const size_t marker = out.size();
    doubleSpace(out);
    const sanitizer::PreparedTag& tag = e_->heading(level);
    if (id.empty()) {
      tag.start(out);
    } else {
      const std::string finalId = parameters.HeaderIDPrefix +
                                  ensureUniqueHeaderID(id) +
                                  parameters.HeaderIDSuffix;
      scratch_.assign("<h");
      scratch_.append(std::to_string(level));
      scratch_.append(" id=\"");
      attrEscape(scratch_, finalId);
      scratch_.append("\">");
      AppendPreparedUntrusted(out, scratch_);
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
    scratch_.clear();
    Html::Image(scratch_, link, title, alt);
    // The tag, then the line feed the XHTML form ends with.
    const size_t gt = scratch_.rfind('>') + 1;
    AppendPreparedUntrusted(out, std::string_view(scratch_).substr(0, gt));
    writeText(out, std::string_view(scratch_).substr(gt));
  }

  void LineBreak(Buffer& out) override { voidElement(out, e_->br); }

  void Link(Buffer& out, std::string_view link, std::string_view title,
            std::string_view content) override {
    scratch_.clear();
    Html::Link(scratch_, link, title, "");
    AppendPreparedUntrusted(
        out, std::string_view(scratch_).substr(0, scratch_.size() - 4));
    out.append(content);
    e_->a.end(out);
  }

  void List(Buffer& out, ContentCallback text, int listFlags) override {
    const size_t marker = out.size();
    const bool ordered = (listFlags & ListTypeOrdered) != 0;
    doubleSpace(out);
    (ordered ? e_->ol : e_->ul).start(out);
    if (!text()) {
      out.resize(marker);
      return;
    }
    (ordered ? e_->ol : e_->ul).end(out);
    out.push_back('\n');
  }

  void ListItem(Buffer& out, std::string_view text, int itemFlags) override {
    if (itemFlags & (ListItemContainsBlock | ListItemBeginningOfList)) {
      doubleSpace(out);
    }
    e_->li.start(out);
    out.append(text);
    e_->li.end(out);
    out.push_back('\n');
  }

  void NormalText(Buffer& out, std::string_view text) override {
    if (flags & RenderSmartypants) {
      typography_.clear();
      Smartypants(typography_, text);
      appendGenerated(out, typography_, switched_);
    } else {
      writeText(out, text);
    }
  }

  void Paragraph(Buffer& out, ContentCallback text) override {
    const size_t marker = out.size();
    doubleSpace(out);
    e_->p.start(out);
    if (!text()) {
      out.resize(marker);
      return;
    }
    e_->p.end(out);
    out.push_back('\n');
  }

  void RawHtmlTag(Buffer& out, std::string_view tag) override {
    if (flags & RenderSkipHtml) return;
    if ((flags & RenderSkipStyle) && isHtmlTag(tag, "style")) return;
    if ((flags & RenderSkipImages) && isHtmlTag(tag, "img")) return;
    untrusted(out, tag);
  }

  void StrikeThrough(Buffer& out, std::string_view text) override {
    e_->del.start(out);
    out.append(text);
    e_->del.end(out);
  }

  void Table(Buffer& out, std::string_view header, std::string_view body,
             const std::vector<int>&) override {
    doubleSpace(out);
    e_->table.start(out);
    out.push_back('\n');
    e_->thead.start(out);
    out.push_back('\n');
    out.append(header);
    e_->thead.end(out);
    out.append("\n\n");
    e_->tbody.start(out);
    out.push_back('\n');
    out.append(body);
    e_->tbody.end(out);
    out.push_back('\n');
    e_->table.end(out);
    out.push_back('\n');
  }

  void TableCell(Buffer& out, std::string_view text, int align) override {
    cell(out, text, align, e_->td, "td");
  }

  void TableHeaderCell(Buffer& out, std::string_view text,
                       int align) override {
    cell(out, text, align, e_->th, "th");
  }

  void TableRow(Buffer& out, std::string_view text) override {
    doubleSpace(out);
    e_->tr.start(out);
    out.push_back('\n');
    out.append(text);
    out.push_back('\n');
    e_->tr.end(out);
    out.push_back('\n');
  }

  void TitleBlock(Buffer& out, std::string_view text) override {
    scratch_.clear();
    Html::TitleBlock(scratch_, text);
    AppendPreparedUntrusted(out, scratch_);
  }

  void TripleEmphasis(Buffer& out, std::string_view text) override {
    e_->strong.start(out);
    e_->em.start(out);
    out.append(text);
    e_->em.end(out);
    e_->strong.end(out);
  }

 private:
  // Literal text, and text written as HTML (references but no markup): in
  // the sanitizer's form, or as the HTML renderer writes it once switched.
  void writeText(Buffer& out, std::string_view literal) {
    if (switched_) {
      attrEscape(out, literal);
    } else {
      sanitizer::AppendPreparedText(out, literal);
    }
  }
  void writeHtmlText(Buffer& out, std::string_view html) {
    if (switched_) {
      out.append(html);
    } else {
      AppendPreparedHtmlText(out, html);
    }
  }

  // The author's HTML; first the switch to plain HTML when it could run on
  // into what follows it. Once switched, every later piece of the author's
  // HTML that could is preceded by a switch mark too, so that the sanitizer
  // meets one even when the renderer's output with the first was dropped
  // (text rendered only for the footnotes it numbers).
  void untrusted(Buffer& out, std::string_view html) {
    if (sanitizer::PreparedUntrustedRunsOn(html)) {
      sanitizer::AppendPreparedSwitch(out);
      switched_ = true;
      e_ = &plainElements_;
    }
    AppendPreparedUntrusted(out, html);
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
    if (align == 0) {
      tag.start(out);
    } else {
      scratch_.clear();
      Html::TableCell(scratch_, "", align);
      scratch_.resize(scratch_.size() - 5);  // "</td>"
      scratch_.replace(1, 2, name);
      AppendPreparedUntrusted(out, scratch_);
    }
    out.append(text);
    tag.end(out);
  }

  const PreparedElements* e_;
  const PreparedElements& plainElements_;
  bool& switched_;
  Buffer scratch_;
  Buffer typography_;
};

}  // namespace

std::unique_ptr<Renderer> NewPreparedHtmlRenderer(
    int flags, const PreparedElements& elements,
    const PreparedElements& plainElements, bool& switched) {
  return std::make_unique<PreparedHtml>(flags, elements, plainElements,
                                        switched);
}

}  // namespace markdown
