// SafeHtmlRenderer: a site's options built once into a configuration that
// renders, with the image proxy its rewriting hook calls.
#include "quorbel_markdown/safe_html.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "quorbel_markdown/configuration.h"
#include "quorbel_markdown/image_proxy.h"
#include "quorbel_markdown/option_values.h"

namespace quorbel {

// What every copy of a renderer shares, never changed once built.
struct SafeHtmlRenderer::State {
  // The configuration checks the options, with a hook that sends image
  // addresses to the proxy when there is one; the proxy is made once the
  // options have passed (its address parses then), before any document is
  // rendered.
  explicit State(const SiteOptions& options)
      : configuration(options, imageRewriter(options)) {
    if (!options.imageProxy.empty()) {
      imageProxy.emplace(*imageProxyBase(options.imageProxy),
                         options.imageProxyKey);
    }
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The hook that rewrites an image address through `imageProxy`; none
  // without an image proxy.
  std::function<void(std::string&)> imageRewriter(const SiteOptions& options) {
    if (options.imageProxy.empty()) return {};
    return [this](std::string& url) { imageProxy->rewrite(url); };
  }

  std::optional<ImageProxy> imageProxy;
  const Configuration configuration;
};

SafeHtmlRenderer::SafeHtmlRenderer(const SiteOptions& options)
    : state_(std::make_shared<const State>(options)) {}

std::string SafeHtmlRenderer::Render(std::string_view markdown) const {
  return state_->configuration.render(markdown);
}

std::string SafeHtmlRenderer::RenderReleasingInput(
    std::string&& markdown) const {
  return state_->configuration.renderReleasingInput(std::move(markdown));
}

const SiteOptions& SafeHtmlRenderer::options() const {
  return state_->configuration.options();
}

}  // namespace quorbel
