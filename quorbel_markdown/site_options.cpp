// Site options by name, and the checks on their values.
#include "quorbel_markdown/site_options.h"


#include "quorbel_markdown/option_values.h"

namespace quorbel {

namespace {

using Kind = OptionError::Kind;

[[noreturn]] void badValue(std::string_view name, std::string_view why) {
  throw OptionError(Kind::BadValue,
                    std::string(name) + ": " + std::string(why));
}

// The value quoted for a message, cut short and with control bytes shown
// as '?', so that a message stays one line.
std::string quoted(std::string_view value) {
  constexpr size_t kShown = 40;
  std::string out = "\"";
  for (size_t i = 0; i < value.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
  }
  if (value.size() > kShown) out += "...";
  out += '"';
  return out;
}

bool parseBoolean(std::string_view name, std::string_view value) {
  if (value == "true") return true;
  if (value == "false") return false;
  badValue(name, "expected true or false, not " + quoted(value));
}

void checkIdPrefix(std::string_view value) {
  if (value.size() > kMaxIdPrefixLength) {
    badValue("id_prefix", "at most " + std::to_string(kMaxIdPrefixLength) +
                              " bytes");
  }
  for (char c : value) {
    if (!isAsciiAlnum(c) && c != '_' && c != ':' && c != '.' && c != '-') {
      badValue("id_prefix", "only A-Z a-z 0-9 _ : . - may appear, not " +
                                quoted(value));
    }
  }
}

void checkLinkRel(std::string_view value) {
  for (std::string_view token : splitTokens(value)) {
    if (!isLinkRelToken(token)) {
      badValue("link_rel", quoted(token) +
                               " is none of nofollow noopener noreferrer ugc "
                               "sponsored external");
    }
  }
}

void checkImageProxy(std::string_view value) {
  if (value.empty()) return;
  if (value.size() > kMaxImageProxyLength) {
    badValue("image_proxy", "at most " +
                                std::to_string(kMaxImageProxyLength) +
                                " bytes");
  }
  if (!imageProxyBase(value)) {
    badValue("image_proxy",
             "expected an http or https URL with a host and without a query, "
             "fragment or user name, not " + quoted(value));
  }
}

void checkUrlSchemes(std::string_view value) {
  for (std::string_view token : splitTokens(value)) {
    const std::string scheme = lowerAscii(token);
    if (!isSchemeName(scheme)) {
      badValue("url_schemes", quoted(token) + " is not a URL scheme");
    }
    if (isRefusedScheme(scheme)) {
      badValue("url_schemes", quoted(token) +
                                  " is refused: it can run script or read "
                                  "local files");
    }
  }
}

}  // namespace

const std::vector<std::string_view>& OptionNames() {
  static const std::vector<std::string_view> names = {
      "hard_breaks", "typography",  "code_language_class", "heading_ids",
      "footnotes",   "id_prefix",   "link_rel",            "links_new_tab",
      "image_proxy", "image_proxy_key", "url_schemes"};
  return names;
}

void SetOption(SiteOptions& options, std::string_view name,
               std::string_view value) {
  if (name == "hard_breaks") {
    options.hardBreaks = parseBoolean(name, value);
  } else if (name == "typography") {
    options.typography = parseBoolean(name, value);
  } else if (name == "code_language_class") {
    options.codeLanguageClass = parseBoolean(name, value);
  } else if (name == "heading_ids") {
    options.headingIds = parseBoolean(name, value);
  } else if (name == "footnotes") {
    options.footnotes = parseBoolean(name, value);
  } else if (name == "links_new_tab") {
    options.linksNewTab = parseBoolean(name, value);
  } else if (name == "id_prefix") {
    checkIdPrefix(value);
    options.idPrefix = value;
  } else if (name == "link_rel") {
    checkLinkRel(value);
    options.linkRel = value;
  } else if (name == "image_proxy") {
    checkImageProxy(value);
    options.imageProxy = value;
  } else if (name == "image_proxy_key") {
    options.imageProxyKey = value;
  } else if (name == "url_schemes") {
    checkUrlSchemes(value);
    options.urlSchemes = value;
  } else {
    std::string message = "unknown option " + quoted(name) + "; the options are ";
    for (std::string_view known : OptionNames()) {
      if (known != OptionNames().front()) message += ", ";
      message += known;
    }
    throw OptionError(Kind::UnknownName, message);
  }
}

void CheckOptions(const SiteOptions& options) {
  checkIdPrefix(options.idPrefix);
  checkLinkRel(options.linkRel);
  checkImageProxy(options.imageProxy);
  checkUrlSchemes(options.urlSchemes);
  if (!options.imageProxy.empty() && options.imageProxyKey.empty()) {
    throw OptionError(Kind::Inconsistent,
                      "image_proxy is set without image_proxy_key: an "
                      "unsigned proxy would relay any address");
  }
  if (options.imageProxy.empty() && !options.imageProxyKey.empty()) {
    throw OptionError(Kind::Inconsistent,
                      "image_proxy_key is set without image_proxy");
  }
}

}  // namespace quorbel
