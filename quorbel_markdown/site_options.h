// The choices a site makes about its output: line breaks and typography,
// code language classes, heading and footnote ids and their prefix, the rel
// and target of links, an image proxy and the URL schemes links may use.
// Default-constructed options give exactly the program's output.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <quorbel_markdown/text/export.h>

namespace quorbel {

// Each field is the option of the same name in OptionCatalogue() below
// (hardBreaks is hard_breaks, and so on), whose summary says what it does;
// the defaults are the catalogue's.
struct SiteOptions {
  bool hardBreaks = true;
  bool typography = true;
  bool codeLanguageClass = false;
  bool headingIds = false;
  bool footnotes = false;
  std::string idPrefix;
  std::string linkRel = "nofollow";
  bool linksNewTab = false;
  std::string imageProxy;
  std::string imageProxyKey;  // secret: never in a message
  std::string urlSchemes = "http https mailto";

  bool operator==(const SiteOptions&) const = default;
};

// How an option's value is written: "true" or "false"; any text; or a list
// of tokens separated by ASCII white space.
enum class OptionKind { Boolean, Text, Tokens };

// The kind's name as bindings show it: "boolean", "text" or "tokens".
constexpr const char* OptionKindName(OptionKind kind) {
  switch (kind) {
    case OptionKind::Boolean: return "boolean";
    case OptionKind::Text: return "text";
    case OptionKind::Tokens: return "tokens";
  }
  return "unknown";
}

// One option as every interface shows it. Bindings build their keyword and
// property tables, type checks and documentation from these.
struct OptionInfo {
  const char* name;          // as the C interface spells it: "heading_ids"
  OptionKind kind;
  const char* defaultValue;  // in the text form SetOption takes
  bool secret;               // never shown: not in messages, not in a repr
  const char* summary;       // one line, for tables and help texts
};

// Every option, in a fixed order that never changes between releases of
// the same major version: hard_breaks, typography, code_language_class,
// heading_ids, footnotes, id_prefix, link_rel, links_new_tab, image_proxy,
// image_proxy_key, url_schemes. An option's index is its place here.
QUORBEL_MARKDOWN_API std::span<const OptionInfo> OptionCatalogue();

// The option names of OptionCatalogue(), in its order.
QUORBEL_MARKDOWN_API const std::vector<std::string_view>& OptionNames();

// Why options were refused; what() is one line that never holds the image
// proxy's key. A refusal that concerns one option (a bad value, or a
// missing partner) names it: what() is that option's name, ": " and
// reason(), so a binding can name it in its own spelling.
class QUORBEL_MARKDOWN_API OptionError : public std::invalid_argument {
 public:
  enum class Kind { UnknownName, BadValue, Inconsistent };
  static constexpr size_t kNoOption = static_cast<size_t>(-1);

  OptionError(Kind kind, const std::string& message,
              size_t option = kNoOption)
      : std::invalid_argument(message), kind_(kind), option_(option) {}
  Kind kind() const { return kind_; }
  // The index in OptionCatalogue() of the option concerned; kNoOption for
  // an unknown name.
  size_t option() const { return option_; }
  // what() without the option's name in front: the whole of what() when
  // no option is concerned.
  const char* reason() const;

 private:
  Kind kind_;
  size_t option_;
};

// Sets the option `name` from its text form: "true" or "false" for a
// boolean, the text itself otherwise. Throws OptionError (UnknownName or
// BadValue) and leaves `options` unchanged when it refuses.
QUORBEL_MARKDOWN_API void SetOption(SiteOptions& options, std::string_view name,
                                    std::string_view value);

// Throws OptionError when a value is out of range or the options do not go
// together (an image proxy without its key, or a key without a proxy).
QUORBEL_MARKDOWN_API void CheckOptions(const SiteOptions& options);

}  // namespace quorbel
