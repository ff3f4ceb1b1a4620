// Markdown in, a safe HTML fragment out, as the program converts: the
// dialect it accepts (pipe tables, fenced code, bare URLs as links,
// strikethrough, a hard break at every line end, ...), XHTML-style output
// with typographic substitution, and the user-generated-content whitelist;
// or the same with a site's options (site_options.h). Every caller that
// means "what the program does" calls these.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <quorbel_markdown/site_options.h>
#include <quorbel_markdown/text/export.h>

namespace quorbel {

// The sanitized HTML fragment for one Markdown document: the program's
// exact output. Any bytes are accepted. Safe to call from many threads.
QUORBEL_MARKDOWN_API std::string RenderSafeHtml(std::string_view markdown);

// The same with a site's options. Throws OptionError when they are refused
// (CheckOptions). The configuration they imply is built once per thread for
// the options last used there, so a loop over posts with the same options
// builds it once; SafeHtmlRenderer holds it explicitly.
QUORBEL_MARKDOWN_API std::string RenderSafeHtml(std::string_view markdown,
                                                const SiteOptions& options);

// RenderSafeHtml for a caller that gives its document up: each stage's
// input is released as soon as the next stage has its bytes, so that a
// large document is held at most twice at a time. `markdown` is left empty.
QUORBEL_MARKDOWN_API std::string RenderSafeHtmlReleasingInput(
    std::string&& markdown);

// Site options built into an engine configuration and a policy, once. Cheap
// to copy (the built form is shared and never changes); one renderer may
// serve any number of threads at once.
class QUORBEL_MARKDOWN_API SafeHtmlRenderer {
 public:
  // Throws OptionError when the options are refused (CheckOptions).
  explicit SafeHtmlRenderer(const SiteOptions& options = SiteOptions());

  // The sanitized HTML fragment for one Markdown document.
  std::string Render(std::string_view markdown) const;
  // Render, releasing `markdown` as RenderSafeHtmlReleasingInput does.
  std::string RenderReleasingInput(std::string&& markdown) const;

  // The options it was built from.
  const SiteOptions& options() const;

 private:
  // The built form, shared by every copy.
  struct State;
  std::shared_ptr<const State> state_;
};

}  // namespace quorbel
