// The option catalogue: every site option's name, kind, default, summary,
// check and field, in one entry each. SetOption, CheckOptions, OptionNames
// and every binding's tables are driven by it.
#include <quorbel_markdown/site_options.h>

#include <array>
#include <cstring>

#include "quorbel_markdown/option_values.h"
#include "text/ascii.h"

namespace quorbel {

namespace {

// Longer prefixes and proxy addresses would let a short document make more
// output than the size bound allows (every footnote reference writes four
// ids, every image the proxy's address).
constexpr size_t kMaxIdPrefixLength = 32;
constexpr size_t kMaxImageProxyLength = 100;

// A refused value, before the option's name is put in front of the reason.
struct Refusal {
  std::string reason;
};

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

void checkBoolean(std::string_view value) {
  if (value != "true" && value != "false") {
    throw Refusal{"expected true or false, not " + quoted(value)};
  }
}

void checkIdPrefix(std::string_view value) {
  if (value.size() > kMaxIdPrefixLength) {
    throw Refusal{"at most " + std::to_string(kMaxIdPrefixLength) + " bytes"};
  }
  for (char c : value) {
    if (!ascii::isAlnum(c) && c != '_' && c != ':' && c != '.' && c != '-') {
      throw Refusal{"only A-Z a-z 0-9 _ : . - may appear, not " +
                    quoted(value)};
    }
  }
}

bool isLinkRelToken(std::string_view token) {
  return token == "nofollow" || token == "noopener" ||
         token == "noreferrer" || token == "ugc" || token == "sponsored" ||
         token == "external";
}

void checkLinkRel(std::string_view value) {
  for (std::string_view token : splitTokens(value)) {
    if (!isLinkRelToken(token)) {
      throw Refusal{quoted(token) +
                    " is none of nofollow noopener noreferrer ugc sponsored "
                    "external"};
    }
  }
}

void checkImageProxy(std::string_view value) {
  if (value.empty()) return;
  if (value.size() > kMaxImageProxyLength) {
    throw Refusal{"at most " + std::to_string(kMaxImageProxyLength) +
                  " bytes"};
  }
  if (!imageProxyBase(value)) {
    throw Refusal{
        "expected an http or https URL with a host and without a query, "
        "fragment or user name, not " + quoted(value)};
  }
}

// A letter, then letters, digits, '+', '-' or '.' (lower-case).
bool isSchemeName(std::string_view scheme) {
  if (scheme.empty() || !(scheme[0] >= 'a' && scheme[0] <= 'z')) return false;
  for (char c : scheme) {
    if (!ascii::isAlnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Schemes that run script, carry a document of their own or read the
// reader's files.
bool isRefusedScheme(std::string_view scheme) {
  return scheme == "javascript" || scheme == "vbscript" || scheme == "data" ||
         scheme == "file";
}

void checkUrlSchemes(std::string_view value) {
  for (std::string_view token : splitTokens(value)) {
    const std::string scheme = lowerAscii(token);
    if (!isSchemeName(scheme)) {
      throw Refusal{quoted(token) + " is not a URL scheme"};
    }
    if (isRefusedScheme(scheme)) {
      throw Refusal{quoted(token) +
                    " is refused: it can run script or read local files"};
    }
  }
}

void anyText(std::string_view) {}

// One option: what every interface shows of it, its check, and the field
// of SiteOptions it sets. Made by boolean() or text() below, so that the
// kind, the check and the field always agree.
struct OptionEntry {
  OptionInfo info;
  // Throws Refusal when `value` is not one this option takes.
  void (*check)(std::string_view value);
  bool SiteOptions::*flag;         // a Boolean option's field, or
  std::string SiteOptions::*text;  // a Text or Tokens option's field
};

constexpr OptionEntry boolean(const char* name, bool SiteOptions::*field,
                              const char* defaultValue, const char* summary) {
  return {{name, OptionKind::Boolean, defaultValue, false, summary},
          checkBoolean, field, nullptr};
}

enum class Shown { Yes, Never };

constexpr OptionEntry text(const char* name, OptionKind kind,
                           std::string SiteOptions::*field,
                           const char* defaultValue,
                           void (*check)(std::string_view),
                           const char* summary, Shown shown = Shown::Yes) {
  return {{name, kind, defaultValue, shown == Shown::Never, summary},
          check, nullptr, field};
}

constexpr std::array<OptionEntry, 11> kCatalogue = {{
    boolean("hard_breaks", &SiteOptions::hardBreaks, "true",
            "every line end inside a paragraph is a <br/>; false: it stays a "
            "line end (two spaces before it still break)"),
    boolean("typography", &SiteOptions::typography, "true",
            "curly quotes, dashes, ellipses, fractions and the (c) (r) (tm) "
            "signs; false: text stays as typed"),
    boolean("code_language_class", &SiteOptions::codeLanguageClass, "false",
            "fenced code keeps class=\"language-X\" on its <code>, for a "
            "highlighter, when X is 1 to 40 of A-Z a-z 0-9 _ + # . -; no other "
            "class survives"),
    boolean("heading_ids", &SiteOptions::headingIds, "false",
            "every heading gets an id made from its text, unique within the "
            "document; \"# Title {#id}\" chooses it"),
    boolean("footnotes", &SiteOptions::footnotes, "false",
            "[^name] references and \"[^name]: text\" definitions, listed at "
            "the end and linked both ways"),
    text("id_prefix", OptionKind::Text, &SiteOptions::idPrefix, "",
         checkIdPrefix,
         "put before every id the output keeps and into in-page links "
         "(href=\"#x\" becomes \"#PREFIXx\"), so a post's ids cannot clash "
         "with the page's; at most 32 of A-Z a-z 0-9 _ : . -"),
    text("link_rel", OptionKind::Tokens, &SiteOptions::linkRel, "nofollow",
         checkLinkRel,
         "the rel of every kept link, in this order: tokens of nofollow "
         "noopener noreferrer ugc sponsored external; empty for none"),
    boolean("links_new_tab", &SiteOptions::linksNewTab, "false",
            "links to absolute addresses get target=\"_blank\" and rel gains "
            "noopener noreferrer; relative links are unchanged"),
    text("image_proxy", OptionKind::Text, &SiteOptions::imageProxy, "",
         checkImageProxy,
         "an http(s) base URL of at most 100 bytes: absolute http(s) image "
         "addresses become BASE/HEX(HMAC-SHA1(key, url))/HEX(url); needs "
         "image_proxy_key"),
    text("image_proxy_key", OptionKind::Text, &SiteOptions::imageProxyKey, "",
         anyText,
         "the secret shared with the image proxy, for its signatures; needs "
         "image_proxy; never shown in a message",
         Shown::Never),
    text("url_schemes", OptionKind::Tokens, &SiteOptions::urlSchemes,
         "http https mailto", checkUrlSchemes,
         "the URL schemes links, images and quotations may use (relative "
         "URLs always may); javascript, vbscript, data and file are refused"),
}};

// The two options that go together.
constexpr size_t kImageProxy = 8;
constexpr size_t kImageProxyKey = 9;
static_assert(std::string_view(kCatalogue[kImageProxy].info.name) == "image_proxy");
static_assert(std::string_view(kCatalogue[kImageProxyKey].info.name) ==
              "image_proxy_key");

// The catalogue as the public interface shows it, made by the compiler.
constexpr std::array<OptionInfo, kCatalogue.size()> kInfos = [] {
  std::array<OptionInfo, kCatalogue.size()> infos{};
  for (size_t i = 0; i < kCatalogue.size(); ++i) infos[i] = kCatalogue[i].info;
  return infos;
}();

[[noreturn]] void refuse(OptionError::Kind kind, size_t option,
                         const std::string& reason) {
  throw OptionError(kind,
                    std::string(kCatalogue[option].info.name) + ": " + reason,
                    option);
}

// Checks `value` against option `i`; a refusal names the option.
void checkValue(size_t i, std::string_view value) {
  try {
    kCatalogue[i].check(value);
  } catch (const Refusal& refusal) {
    refuse(OptionError::Kind::BadValue, i, refusal.reason);
  }
}

}  // namespace

const char* OptionError::reason() const {
  const char* message = what();
  if (option_ >= kCatalogue.size()) return message;
  const size_t prefix = std::strlen(kCatalogue[option_].info.name) + 2;
  return std::strlen(message) >= prefix ? message + prefix : message;
}

std::span<const OptionInfo> OptionCatalogue() { return kInfos; }

const std::vector<std::string_view>& OptionNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all;
    for (const OptionEntry& entry : kCatalogue) all.push_back(entry.info.name);
    return all;
  }();
  return names;
}

void SetOption(SiteOptions& options, std::string_view name,
               std::string_view value) {
  for (size_t i = 0; i < kCatalogue.size(); ++i) {
    const OptionEntry& entry = kCatalogue[i];
    if (name != entry.info.name) continue;
    checkValue(i, value);
    if (entry.flag != nullptr) {
      options.*entry.flag = value == "true";
    } else {
      options.*entry.text = value;
    }
    return;
  }
  std::string message = "unknown option " + quoted(name) + "; the options are ";
  for (const OptionEntry& entry : kCatalogue) {
    if (&entry != &kCatalogue.front()) message += ", ";
    message += entry.info.name;
  }
  throw OptionError(OptionError::Kind::UnknownName, message);
}

void CheckOptions(const SiteOptions& options) {
  for (size_t i = 0; i < kCatalogue.size(); ++i) {
    if (kCatalogue[i].text != nullptr) checkValue(i, options.*kCatalogue[i].text);
  }
  if (!options.imageProxy.empty() && options.imageProxyKey.empty()) {
    refuse(OptionError::Kind::Inconsistent, kImageProxyKey,
           "needed with an image proxy: an unsigned proxy would relay any "
           "address");
  }
  if (options.imageProxy.empty() && !options.imageProxyKey.empty()) {
    refuse(OptionError::Kind::Inconsistent, kImageProxy,
           "needed with an image proxy key: the key alone does nothing");
  }
}

}  // namespace quorbel
