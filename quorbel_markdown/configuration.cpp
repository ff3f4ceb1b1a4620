#include "quorbel_markdown/configuration.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "markdown/html.h"
#include "markdown/in_pieces.h"
#include "markdown/markdown.h"
#include "quorbel_markdown/image_proxy.h"
#include "quorbel_markdown/option_values.h"
#include "sanitizer/helpers.h"
#include "sanitizer/policies.h"
#include "sanitizer/prepared_html.h"
#include "sanitizer/sanitizing_stream.h"

namespace quorbel {

namespace {

// XHTML void elements, typographic substitution with fractions and
// LaTeX-style dashes; raw HTML, links and images are all written through,
// since the sanitizer decides what stays.
constexpr int kTypography = markdown::RenderSmartypants |
                            markdown::RenderSmartyFractions |
                            markdown::RenderSmartyLatexDashes;
constexpr int kRendererFlags = markdown::RenderXhtml | kTypography;
constexpr int kExtensions =
    markdown::ExtNoIntraEmphasis | markdown::ExtTables |
    markdown::ExtFencedCode | markdown::ExtAutolink |
    markdown::ExtStrikethrough | markdown::ExtSpaceHeaders |
    markdown::ExtHardLineBreak | markdown::ExtNoEmptyLineBeforeBlock;
static_assert(kRendererFlags == 0x7800 && kExtensions == 0x4df);

// The one class a fenced block's language may leave: what highlighters read.
constexpr std::string_view kLanguageClass =
    "^language-[A-Za-z0-9_+#.-]{1,40}$";

// The tokens of a space-separated list; the policy lower-cases scheme names
// and writes each rel token once.
std::vector<std::string> tokensOf(std::string_view list) {
  const std::vector<std::string_view> tokens = splitTokens(list);
  return std::vector<std::string>(tokens.begin(), tokens.end());
}

}  // namespace

Configuration::Configuration(const SiteOptions& o,
                             std::function<void(std::string&)> rewriteImage)
    : options_(o),
      extensions_(kExtensions),
      rendererFlags_(kRendererFlags),
      rewriteImage_(std::move(rewriteImage)) {
  CheckOptions(o);
  // The engine's budgets pay for what prefixed ids add to every footnote
  // and the proxy to every reference image, so that the output bound holds.
  growth_.perFootnote = 4 * o.idPrefix.size();
  if (!o.imageProxy.empty()) {
    growth_.perReferenceImage =
        ImageProxy::addedLength(*imageProxyBase(o.imageProxy));
  }
  if (!o.hardBreaks) extensions_ &= ~markdown::ExtHardLineBreak;
  if (!o.typography) rendererFlags_ &= ~kTypography;
  if (o.headingIds) {
    extensions_ |= markdown::ExtHeaderIds | markdown::ExtAutoHeaderIds;
  }
  if (o.footnotes) {
    extensions_ |= markdown::ExtFootnotes;
    rendererFlags_ |= markdown::RenderFootnoteReturnLinks;
  }

  policy_ = sanitizer::UGCPolicy(tokensOf(o.urlSchemes));
  if (o.codeLanguageClass) {
    policy_.AllowAttrs({"class"})
        .Matching(sanitizer::compilePattern(kLanguageClass))
        .OnElements({"code"});
  }
  // The site's rel tokens in its order; "nofollow" is one of them or none.
  policy_.RequireNoFollowOnLinks(false);
  policy_.RequireRelOnLinks(tokensOf(o.linkRel));
  if (o.linksNewTab) {
    policy_.AddTargetBlankToFullyQualifiedLinks(true);
    policy_.RequireRelOnFullyQualifiedLinks({"noopener", "noreferrer"});
  }
  // Ids the output makes itself (headings, footnotes) can meet ids the text
  // wrote; the first keeps it, so that an in-page link has one target.
  if (!o.idPrefix.empty() || o.headingIds || o.footnotes) {
    policy_.PrefixIds(o.idPrefix);
    policy_.RequireUniqueIds(true);
  }
  if (rewriteImage_) {
    policy_.RewriteURLs([this](std::string_view element, std::string_view,
                               std::string& url) {
      if (element == "img") rewriteImage_(url);
      return true;
    });
  }
  elements_ = std::make_unique<const markdown::PreparedElements>(policy_, true);
  plainElements_ =
      std::make_unique<const markdown::PreparedElements>(policy_, false);
}

std::unique_ptr<markdown::Renderer> Configuration::newRenderer() const {
  return markdown::NewHtmlRenderer(rendererFlags_, "", "");
}

std::string Configuration::unsanitized(std::string_view markdown) const {
  return markdown::Markdown(markdown, newRenderer().get(), extensions_,
                            growth_);
}

namespace {

// About how much HTML the engine writes for `markdownSize` bytes of
// Markdown: it sizes the sanitized output once; pages reserved and never
// written cost nothing.
size_t expectedHtmlSize(size_t markdownSize) {
  return markdownSize + markdownSize / 2 + 64;
}

// Below this size of Markdown the engine's whole HTML stays in the cache
// between the two stages, and handing it over block by block would only add
// a call per block.
constexpr size_t kInPiecesFrom = size_t{64} << 10;

}  // namespace

// The sanitizer takes the engine's HTML block by block, as it is written.
// Its output is the same as that of the whole HTML sanitized at once, and
// the engine's buffer stays a block long, in the cache, instead of a
// whole-document buffer written once and read once: for a large document,
// fewer pages to fault in and fewer cache misses.
template <class Render>
std::string Configuration::renderIntoSanitizer(size_t markdownSize,
                                               Render&& render) const {
  sanitizer::SanitizingStream stream(policy_, expectedHtmlSize(markdownSize));
  std::string rest =
      render(newRenderer().get(),
             [&stream](std::string_view html) { return stream.Take(html); });
  // What the engine could not hand over early, a long last block, goes
  // back to the kernel as the sanitizer reads it.
  return stream.FinishReleasingInput(std::move(rest));
}

// The one pass: after each top-level block the sanitizer reads, where it
// stands in the renderer's buffer, what the renderer wrote that needs
// reading; the rest is already final and is never copied.
template <class Render>
std::optional<std::string> Configuration::renderOnePassIntoSanitizer(
    Render&& render) const {
  markdown::PreparedState state;
  const std::unique_ptr<markdown::Renderer> renderer =
      markdown::NewPreparedHtmlRenderer(rendererFlags_, *elements_,
                                        *plainElements_, state);
  sanitizer::PreparedStream stream(policy_, state.switched, state.mustRead,
                                   /*readAll=*/!elements_->allTrusted());
  std::string html = render(renderer.get(), [&stream](std::string& buffer) {
    stream.Edit(buffer);
  });
  return stream.Finish(std::move(html));
}

std::optional<std::string> Configuration::renderInOnePass(
    std::string_view markdown) const {
  return renderOnePassIntoSanitizer(
      [&](markdown::Renderer* renderer, markdown::OutputEditor edit) {
        return markdown::MarkdownEditedAsWritten(markdown, renderer,
                                                 extensions_, growth_, edit);
      });
}

std::string Configuration::render(std::string_view markdown) const {
  if (std::optional<std::string> html = renderInOnePass(markdown)) {
    return std::move(*html);
  }
  return renderByRereading(markdown);
}

std::string Configuration::renderByRereading(std::string_view markdown) const {
  if (markdown.size() < kInPiecesFrom) {
    return policy_.SanitizeReleasingInput(unsanitized(markdown));
  }
  return renderInPieces(markdown);
}

std::string Configuration::renderInPieces(std::string_view markdown) const {
  return renderIntoSanitizer(markdown.size(), [&](markdown::Renderer* renderer,
                                                  markdown::OutputTaker take) {
    return markdown::MarkdownInPieces(markdown, renderer, extensions_, growth_,
                                      take);
  });
}

std::string Configuration::renderReleasingInput(std::string&& markdown) const {
  if (markdown.size() < kInPiecesFrom) {
    // Small enough to keep for the fallback.
    const std::string input = std::move(markdown);
    return render(input);
  }
  std::optional<std::string> html = renderOnePassIntoSanitizer(
      [&](markdown::Renderer* renderer, markdown::OutputEditor edit) {
        return markdown::MarkdownEditedAsWrittenReleasingInput(
            std::move(markdown), renderer, extensions_, growth_, edit);
      });
  // The input is gone: the renderer's switch to plain HTML is what makes
  // the one pass whole, and a fault there must not pass unseen.
  if (!html) {
    throw std::logic_error(
        "the one pass met the author's HTML running on without a switch");
  }
  return std::move(*html);
}

}  // namespace quorbel
