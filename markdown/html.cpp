// Placeholder until the HTML renderer exists.
#include "markdown/html.h"

namespace markdown {

// Both factories ignore their arguments and return a null pointer, so a caller has to test the
// result before using it.
std::unique_ptr<Renderer> HtmlRenderer(int, std::string_view, std::string_view) {
  return nullptr;
}
std::unique_ptr<Renderer> HtmlRendererWithParameters(int, std::string_view,
                                                     std::string_view,
                                                     HtmlRendererParameters) {
  return nullptr;
}

}  // namespace markdown
