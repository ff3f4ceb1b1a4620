// The program's configuration: the options' defaults, built once.
#include "quorbel_markdown/safe_html.h"

#include <utility>

#include "quorbel_markdown/configuration.h"

namespace quorbel {

namespace {

// A built configuration is only read, by any number of threads at once;
// building it once saves every later document the work. It is never
// destroyed: taking its tables apart at exit would cost a process that
// converts one post about a tenth of its run, and the memory goes with
// the process anyway.
const Configuration& programConfiguration() {
  static const Configuration* const config = new Configuration{SiteOptions()};
  return *config;
}

}  // namespace

std::string RenderUnsanitizedHtml(std::string_view markdown) {
  return programConfiguration().unsanitized(markdown);
}

std::string RenderSafeHtml(std::string_view markdown) {
  return programConfiguration().render(markdown);
}

std::string RenderSafeHtmlReleasingInput(std::string&& markdown) {
  return programConfiguration().renderReleasingInput(std::move(markdown));
}

}  // namespace quorbel
