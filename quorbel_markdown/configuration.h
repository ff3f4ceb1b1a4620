// What a site's options come to: the engine's extension bits, the
// renderer's flags, the engine's budgets for what later stages add and a
// built sanitizer policy, made once and then only read, by any number of
// threads at once. Internal.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "markdown/markdown.h"
#include "markdown/prepared_html.h"
#include "quorbel_markdown/site_options.h"
#include "sanitizer/policy.h"

namespace quorbel {

class Configuration {
 public:
  // Throws OptionError when the options are refused (CheckOptions).
  // `rewriteImage`, when given, rewrites every accepted image address: it is
  // the options' image proxy, made by the caller, so that a program that
  // never signs (the driver) links none of the signing code. Of the image
  // proxy's options, only the address is read here, for the length that
  // rewriting adds (ImageProxy::addedLength).
  explicit Configuration(const SiteOptions& options,
                         std::function<void(std::string&)> rewriteImage = {});
  Configuration(const Configuration&) = delete;
  Configuration& operator=(const Configuration&) = delete;

  const SiteOptions& options() const { return options_; }
  // The sanitizer policy the options come to.
  const sanitizer::Policy& policy() const { return policy_; }
  // The engine's extension bits and the HTML renderer's flags they come to.
  int extensions() const { return extensions_; }
  int rendererFlags() const { return rendererFlags_; }

  // The engine's HTML, before the sanitizer.
  std::string unsanitized(std::string_view markdown) const;
  // The sanitized fragment. The renderer writes it in the sanitizer's own
  // form, and the sanitizer reads only the author's HTML in it.
  std::string render(std::string_view markdown) const;
  // The same bytes the long way: the engine writes plain HTML and the
  // sanitizer reads all of it. What render is checked against, and what it
  // falls back on when the author's HTML leaves a comment, a tag or a
  // raw-text element open into what the renderer wrote after it.
  std::string renderByRereading(std::string_view markdown) const;
  // render's one pass; nullopt where render falls back on
  // renderByRereading, which the renderer's own switch to plain HTML should
  // leave to no document.
  std::optional<std::string> renderInOnePass(std::string_view markdown) const;
  // render, letting each stage's input go as soon as the next has its bytes.
  std::string renderReleasingInput(std::string&& markdown) const;
  // renderByRereading with the engine's HTML handed to the sanitizer block
  // by block, whatever the document's size; it does so for large
  // documents. Same bytes.
  std::string renderInPieces(std::string_view markdown) const;

 private:
  // A renderer keeps per-document state (header ids): one per document.
  std::unique_ptr<markdown::Renderer> newRenderer() const;
  // Runs `render(renderer, take)`, an engine entry that hands its HTML over
  // as it goes, into the sanitizer.
  template <class Render>
  std::string renderIntoSanitizer(size_t markdownSize, Render&& render) const;
  // The same for the one pass: `render(renderer, edit)`, an engine entry
  // that lets the sanitizer edit its output as it goes, with a renderer
  // that writes prepared HTML.
  template <class Render>
  std::optional<std::string> renderOnePassIntoSanitizer(Render&& render) const;

  SiteOptions options_;
  int extensions_;
  int rendererFlags_;
  markdown::LaterGrowth growth_;
  sanitizer::Policy policy_;
  std::function<void(std::string&)> rewriteImage_;
  // The renderer's tags as the policy decides them, and as plain HTML.
  std::unique_ptr<const markdown::PreparedElements> elements_;
  std::unique_ptr<const markdown::PreparedElements> plainElements_;
};

}  // namespace quorbel
