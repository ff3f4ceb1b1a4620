#include "quorbel_markdown/safe_html.h"

#include <utility>

#include "markdown/html.h"
#include "markdown/markdown.h"
#include "sanitizer/policies.h"
#include "sanitizer/policy.h"

namespace quorbel {

namespace {

// XHTML void elements, typographic substitution with fractions and
// LaTeX-style dashes; raw HTML, links and images are all written through,
// since the sanitizer decides what stays.
constexpr int kRendererFlags = markdown::RenderXhtml |
                               markdown::RenderSmartypants |
                               markdown::RenderSmartyFractions |
                               markdown::RenderSmartyLatexDashes;
constexpr int kExtensions =
    markdown::ExtNoIntraEmphasis | markdown::ExtTables |
    markdown::ExtFencedCode | markdown::ExtAutolink |
    markdown::ExtStrikethrough | markdown::ExtSpaceHeaders |
    markdown::ExtHardLineBreak | markdown::ExtNoEmptyLineBeforeBlock;
static_assert(kRendererFlags == 0x7800 && kExtensions == 0x4df);

// A built policy is only read, by any number of threads at once; building
// it once saves every later document the work.
const sanitizer::Policy& productPolicy() {
  static const sanitizer::Policy policy = sanitizer::UGCPolicy();
  return policy;
}

}  // namespace

std::string RenderUnsanitizedHtml(std::string_view markdown) {
  // A renderer keeps per-document state (header ids), so one per document.
  const auto renderer = markdown::NewHtmlRenderer(kRendererFlags, "", "");
  return markdown::Markdown(markdown, renderer.get(), kExtensions);
}

std::string RenderSafeHtml(std::string_view markdown) {
  return productPolicy().SanitizeBytes(RenderUnsanitizedHtml(markdown));
}

std::string RenderSafeHtmlReleasingInput(std::string&& markdown) {
  std::string html;
  {
    const auto renderer = markdown::NewHtmlRenderer(kRendererFlags, "", "");
    html = markdown::MarkdownReleasingInput(std::move(markdown), renderer.get(),
                                            kExtensions);
  }
  // The engine's HTML is let go when this returns, before the caller writes.
  return productPolicy().SanitizeBytes(html);
}

}  // namespace quorbel
