// RenderSafeHtml, with the program's configuration or a site's options.
#include <optional>

#include "quorbel_markdown/program_configuration.h"
#include "quorbel_markdown/safe_html.h"

namespace quorbel {

std::string RenderSafeHtml(std::string_view markdown) {
  return programConfiguration().render(markdown);
}

std::string RenderSafeHtml(std::string_view markdown,
                           const SiteOptions& options) {
  // The options this thread used last, and what they built.
  thread_local std::optional<SafeHtmlRenderer> last;
  if (!last || !(last->options() == options)) last.emplace(options);
  return last->Render(markdown);
}

}  // namespace quorbel
