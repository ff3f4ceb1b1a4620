// A site's options, built once into a configuration that renders.
#include <optional>
#include <utility>

#include "quorbel_markdown/configuration.h"
#include "quorbel_markdown/image_proxy.h"
#include "quorbel_markdown/option_values.h"
#include "quorbel_markdown/safe_html.h"

namespace quorbel {

// The configuration, with the image proxy its rewriting hook refers to.
struct SafeHtmlRenderer::State {
  std::optional<ImageProxy> imageProxy;
  std::optional<quorbel::Configuration> built;

  // The configuration checks the options; the proxy its hook calls is made
  // once they have passed, before any document is rendered.
  explicit State(const SiteOptions& options) {
    std::function<void(std::string&)> rewriteImage;
    if (!options.imageProxy.empty()) {
      rewriteImage = [this](std::string& url) { imageProxy->rewrite(url); };
    }
    built.emplace(options, std::move(rewriteImage));
    if (!options.imageProxy.empty()) {
      imageProxy.emplace(*imageProxyBase(options.imageProxy),
                         options.imageProxyKey);
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

SafeHtmlRenderer::SafeHtmlRenderer(const SiteOptions& options)
    : config_(std::make_shared<const State>(options)) {}

std::string SafeHtmlRenderer::Render(std::string_view markdown) const {
  return config_->built->render(markdown);
}

std::string SafeHtmlRenderer::RenderReleasingInput(
    std::string&& markdown) const {
  return config_->built->renderReleasingInput(std::move(markdown));
}

const SiteOptions& SafeHtmlRenderer::options() const {
  return config_->built->options();
}

std::string RenderSafeHtml(std::string_view markdown,
                           const SiteOptions& options) {
  // The options this thread used last, and what they built.
  thread_local std::optional<SafeHtmlRenderer> last;
  if (!last || !(last->options() == options)) last.emplace(options);
  return last->Render(markdown);
}

}  // namespace quorbel
