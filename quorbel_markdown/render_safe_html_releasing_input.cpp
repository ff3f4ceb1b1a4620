// RenderSafeHtmlReleasingInput, the driver's entry. In a file of its own:
// RenderSafeHtml's overload with site options brings the image proxy's
// signing into whatever links it, and the program, which never signs,
// links this one alone.
#include <utility>

#include "quorbel_markdown/program_configuration.h"
#include "quorbel_markdown/safe_html.h"

namespace quorbel {

std::string RenderSafeHtmlReleasingInput(std::string&& markdown) {
  return programConfiguration().renderReleasingInput(std::move(markdown));
}

}  // namespace quorbel
