// The choices a site makes about its output: line breaks and typography,
// code language classes, heading and footnote ids and their prefix, the rel
// and target of links, an image proxy and the URL schemes links may use.
// Default-constructed options give exactly the program's output.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <quorbel_markdown/text/export.h>

namespace quorbel {

struct SiteOptions {
  // Every line end inside a paragraph is a <br/>; false: it stays a line end.
  bool hardBreaks = true;
  // Curly quotes, dashes, ellipses, fractions and the (c) (r) (tm) signs.
  bool typography = true;
  // Fenced code keeps class="language-X" on its <code> when X is 1 to 40 of
  // A-Z a-z 0-9 _ + # . -; no other class survives.
  bool codeLanguageClass = false;
  // Every heading gets an id made from its text, unique within the
  // document; "# Title {#id}" sets it.
  bool headingIds = false;
  // [^name] references and "[^name]: text" definitions, listed at the end
  // with links both ways.
  bool footnotes = false;
  // Put before every id the output keeps, and into in-page links (href="#x"
  // becomes "#PREFIXx"); at most 32 of A-Z a-z 0-9 _ : . -.
  std::string idPrefix;
  // The rel of every kept link: space-separated tokens of nofollow noopener
  // noreferrer ugc sponsored external; empty for none.
  std::string linkRel = "nofollow";
  // Links to absolute addresses get target="_blank" and rel gains noopener
  // noreferrer.
  bool linksNewTab = false;
  // An http(s) base URL (at most 100 bytes): absolute http(s) image
  // addresses become BASE/HEX(HMAC-SHA1(imageProxyKey, url))/HEX(url).
  // Needs imageProxyKey, which is secret and never appears in a message.
  std::string imageProxy;
  std::string imageProxyKey;
  // The URL schemes links, images and quotations may use, space-separated;
  // javascript, vbscript, data and file are refused.
  std::string urlSchemes = "http https mailto";

  bool operator==(const SiteOptions&) const = default;
};

// Why options were refused; what() is one line that never holds the image
// proxy's key.
class QUORBEL_MARKDOWN_API OptionError : public std::invalid_argument {
 public:
  enum class Kind { UnknownName, BadValue, Inconsistent };
  OptionError(Kind kind, const std::string& message)
      : std::invalid_argument(message), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The option names, as the C interface, Python and the re-render tool spell
// them: hard_breaks, typography, code_language_class, heading_ids,
// footnotes, id_prefix, link_rel, links_new_tab, image_proxy,
// image_proxy_key, url_schemes.
QUORBEL_MARKDOWN_API const std::vector<std::string_view>& OptionNames();

// Sets the option `name` from its text form: "true" or "false" for a
// boolean, the text itself otherwise. Throws OptionError (UnknownName or
// BadValue) and leaves `options` unchanged when it refuses.
QUORBEL_MARKDOWN_API void SetOption(SiteOptions& options, std::string_view name,
                                    std::string_view value);

// Throws OptionError when a value is out of range or the options do not go
// together (an image proxy without its key, or a key without a proxy).
QUORBEL_MARKDOWN_API void CheckOptions(const SiteOptions& options);

}  // namespace quorbel
