// Checks shared by the fuzz targets. Each one aborts with a message naming
// the broken property, so that libFuzzer records the input as a finding.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sanitizer/tokenizer.h"
#include "sanitizer/url.h"

namespace fuzzcheck {

[[noreturn]] inline void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %s: ", what);
  std::fwrite(detail.data(), 1, detail.size() < 400 ? detail.size() : 400, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// The address as a browser's URL parser first cleans it: C0 controls and
// spaces trimmed from both ends, tabs and line breaks dropped.
inline std::string browserCleaned(std::string_view value) {
  size_t b = 0, e = value.size();
  while (b < e && static_cast<unsigned char>(value[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(value[e - 1]) <= 0x20) --e;
  std::string cleaned;
  for (size_t i = b; i < e; ++i) {
    if (value[i] != '\t' && value[i] != '\n' && value[i] != '\r') cleaned += value[i];
  }
  return cleaned;
}

// The scheme a browser sees in a URL attribute's decoded value, lower-cased,
// or "" for a relative URL: the browser's URL parser first trims C0 controls
// and spaces from both ends and drops every tab, line feed and carriage
// return, then reads ALPHA *(ALPHA / DIGIT / "+" / "-" / ".") ":".
inline std::string browserScheme(std::string_view value) {
  const std::string cleaned = browserCleaned(value);
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (cleaned.empty() || !alpha(cleaned[0])) return "";
  for (size_t i = 1; i < cleaned.size(); ++i) {
    char c = cleaned[i];
    if (c == ':') {
      std::string scheme = cleaned.substr(0, i);
      for (char& s : scheme) s = static_cast<char>(s >= 'A' && s <= 'Z' ? s - 'A' + 'a' : s);
      return scheme;
    }
    if (!alpha(c) && !digit(c) && c != '+' && c != '-' && c != '.') return "";
  }
  return "";
}

// What a site's options add to the whitelist and ask of every kept tag. A
// default-constructed value is the program's own configuration.
struct SiteMarkup {
  // class="language-X" may stay on <code>, X being 1 to 40 of
  // A-Z a-z 0-9 _ + # . -.
  bool languageClass = false;
  // Links to a host carry target="_blank", and rel gains noopener and
  // noreferrer.
  bool newTab = false;
  // The rel of every kept link, in order, each once.
  std::vector<std::string> rel = {"nofollow"};
  // Every id (and every id a table cell's headers names) starts with it,
  // and so does the fragment of every in-page link.
  std::string idPrefix;
  // No id appears twice.
  bool uniqueIds = false;
  // The schemes an address may have, lower-case; javascript, vbscript, data
  // and file are refused whatever this says.
  std::vector<std::string> schemes = {"http", "https", "mailto"};
  // When not empty, the proxy's base address (no trailing '/'): every image
  // a browser would fetch from a host goes through it.
  std::string imageProxy;
  // The hex signature the proxy expects for an image address; not checked
  // when empty.
  std::function<std::string(std::string_view)> proxySignature;
};

inline bool refusedScheme(std::string_view scheme) {
  return scheme == "javascript" || scheme == "vbscript" || scheme == "data" || scheme == "file";
}

inline bool allowedURL(std::string_view decoded, const SiteMarkup& site) {
  const std::string scheme = browserScheme(decoded);
  if (scheme.empty()) return true;
  if (refusedScheme(scheme)) return false;
  for (const std::string& s : site.schemes) {
    if (s == scheme) return true;
  }
  return false;
}

// Whether a browser fetches an image at this address from a host: an
// http(s) address, or one without a scheme that starts with two slashes
// (a browser reads a backslash there as a slash).
inline bool fetchedFromHost(std::string_view decoded) {
  const std::string scheme = browserScheme(decoded);
  if (scheme == "http" || scheme == "https") return true;
  if (!scheme.empty()) return false;
  const std::string cleaned = browserCleaned(decoded);
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  return cleaned.size() >= 2 && slash(cleaned[0]) && slash(cleaned[1]);
}

inline bool lowerHex(std::string_view s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// An image address that goes to a host must be the proxy's:
// BASE/HEX(signature)/HEX(address), the address an http(s) one.
inline void checkProxied(std::string_view src, const SiteMarkup& site) {
  const std::string base = site.imageProxy + "/";
  if (!src.starts_with(base)) fail("image fetched from a host without the proxy", src);
  const std::string_view rest = src.substr(base.size());
  const size_t slash = rest.find('/');
  if (slash != 40 || !lowerHex(rest.substr(0, 40))) fail("proxied image without a SHA-1 signature", src);
  const std::string_view hex = rest.substr(41);
  if (hex.empty() || hex.size() % 2 != 0 || !lowerHex(hex)) fail("proxied image address not in hex", src);
  std::string original;
  for (size_t i = 0; i < hex.size(); i += 2) {
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    original.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  }
  const std::string scheme = browserScheme(original);
  if (scheme != "http" && scheme != "https") fail("proxied image address neither http nor https", original);
  if (site.proxySignature && site.proxySignature(original) != rest.substr(0, 40)) {
    fail("proxied image with a wrong signature", src);
  }
}

inline bool languageClass(std::string_view value) {
  constexpr std::string_view kStart = "language-";
  if (!value.starts_with(kStart)) return false;
  const std::string_view name = value.substr(kStart.size());
  if (name.empty() || name.size() > 40) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '+' || c == '#' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

inline std::vector<std::string_view> spaceSeparated(std::string_view value) {
  constexpr std::string_view kSpace = " \t\n\f\r";
  std::vector<std::string_view> tokens;
  size_t i = value.find_first_not_of(kSpace);
  while (i != std::string_view::npos) {
    size_t end = value.find_first_of(kSpace, i);
    if (end == std::string_view::npos) end = value.size();
    tokens.push_back(value.substr(i, end - i));
    i = value.find_first_not_of(kSpace, end);
  }
  return tokens;
}

// Whether the sanitizer counts a link's address as one to another host.
inline bool linkToHost(std::string_view href) {
  const std::optional<sanitizer::URL> url = sanitizer::ParseURL(href);
  return url && !url->host.empty();
}

// The whitelist of the user-generated-content policy: element -> attributes
// allowed on it besides the global ones. `rel` on links is added by the
// sanitizer itself.
inline const std::map<std::string, std::set<std::string>, std::less<>>& whitelist() {
  static const auto* table = [] {
    auto* t = new std::map<std::string, std::set<std::string>, std::less<>>;
    const std::set<std::string> cell = {"abbr", "align", "colspan", "rowspan", "headers",
                                        "height", "width", "scope", "valign", "nowrap"};
    const std::set<std::string> column = {"align", "height", "width", "span", "valign"};
    const std::set<std::string> rowGroup = {"align", "valign"};
    *t = {
        {"a", {"href", "rel"}},
        {"area", {"alt", "coords", "href", "rel", "shape"}},
        {"bdi", {"dir"}},
        {"bdo", {"dir"}},
        {"blockquote", {"cite"}},
        {"col", column},
        {"colgroup", column},
        {"del", {"cite", "datetime"}},
        {"ins", {"cite", "datetime"}},
        {"details", {"open"}},
        {"img", {"align", "alt", "height", "width", "src"}},
        {"li", {"type", "value"}},
        {"meter", {"value", "min", "max", "low", "high", "optimum"}},
        {"ol", {"type"}},
        {"ul", {"type"}},
        {"progress", {"value", "max"}},
        {"q", {"cite"}},
        {"table", {"height", "width", "summary"}},
        {"tbody", rowGroup},
        {"tfoot", rowGroup},
        {"thead", rowGroup},
        {"tr", rowGroup},
        {"td", cell},
        {"th", cell},
        {"time", {"datetime"}},
    };
    for (const char* plain :
         {"abbr", "acronym", "article", "aside", "b", "br", "caption", "cite", "code", "dd", "dfn", "div",
          "dl", "dt", "em", "figcaption", "figure", "h1", "h2", "h3", "h4", "h5", "h6", "hgroup", "hr", "i",
          "mark", "p", "pre", "rp", "rt", "ruby", "s", "samp", "section", "small", "span", "strike",
          "strong", "sub", "summary", "sup", "tt", "u", "var", "wbr"}) {
      (*t)[plain];
    }
    return t;
  }();
  return *table;
}

inline bool globalAttribute(std::string_view key) {
  return key == "dir" || key == "lang" || key == "id" || key == "title";
}

// The attribute of `element` that holds a URL the sanitizer must have vetted.
inline bool urlAttribute(std::string_view element, std::string_view key) {
  if (key == "href") return element == "a" || element == "area";
  if (key == "src") return element == "img";
  if (key == "cite") return element == "blockquote" || element == "q";
  return false;
}

// Checks one tag of the output against the whitelist as `site` widens it.
// `attributes` holds (key, decoded value) pairs.
template <typename Attributes>
void checkTag(std::string_view name, const Attributes& attributes, std::string_view context,
              const SiteMarkup& site = SiteMarkup()) {
  const auto& table = whitelist();
  auto element = table.find(name);
  if (element == table.end()) fail("element outside the whitelist", name);
  const bool link = name == "a" || name == "area";
  bool hasHref = false, hasRel = false, hasTarget = false, toHost = false;
  std::string rel;
  for (const auto& [key, value] : attributes) {
    if (key.empty()) fail("empty attribute key", context);
    const bool widened = (key == "class" && name == "code" && site.languageClass) ||
                         (key == "target" && name == "a" && site.newTab);
    if (!widened && !element->second.count(std::string(key)) && !globalAttribute(key)) {
      fail("attribute outside the whitelist", std::string(name) + " " + std::string(key));
    }
    if (key == "class" && !languageClass(value)) fail("class other than a code language", context);
    if (key == "target") {
      if (std::string_view(value) != "_blank") fail("target other than _blank", context);
      hasTarget = true;
    }
    if (urlAttribute(name, key)) {
      if (name == "img" && !site.imageProxy.empty() && fetchedFromHost(value)) {
        // The site's own proxy, whatever schemes its users' links may use.
        checkProxied(value, site);
      } else if (!allowedURL(value, site)) {
        fail("unsafe URL scheme", std::string(key) + "=" + std::string(value));
      }
    }
    if (key == "href" && link) {
      hasHref = true;
      // A tag may repeat an attribute; the sanitizer marks the link when
      // any of its addresses names a host.
      toHost = toHost || linkToHost(value);
      const std::string cleaned = browserCleaned(value);
      if (!site.idPrefix.empty() && cleaned.starts_with("#") && !cleaned.starts_with("#" + site.idPrefix)) {
        fail("in-page link without the id prefix", context);
      }
    }
    if (key == "id" && !std::string_view(value).starts_with(site.idPrefix)) fail("id without the prefix", context);
    if (key == "headers" && !site.idPrefix.empty()) {
      for (std::string_view token : spaceSeparated(value)) {
        if (!token.starts_with(site.idPrefix)) fail("headers naming an id without the prefix", context);
      }
    }
    if (key == "rel") {
      hasRel = true;
      rel = value;
    }
  }
  if (!link) return;
  if (!hasHref) {
    if (hasTarget || (hasRel && name == "a")) fail("rel or target on a link without an address", context);
    return;
  }
  // The tokens the sanitizer adds: the site's, then noopener and noreferrer
  // on links to a host when links open a new tab.
  std::vector<std::string> expected;
  auto want = [&expected](const std::string& token) {
    for (const std::string& t : expected) {
      if (t == token) return;
    }
    expected.push_back(token);
  };
  for (const std::string& token : site.rel) want(token);
  if (site.newTab && toHost) {
    want("noopener");
    want("noreferrer");
  }
  for (const std::string& token : expected) {
    // Written rel values (on areas) are kept when they hold the token
    // anywhere, as the sanitizer decides.
    if (rel.find(token) == std::string::npos) {
      fail(token == "nofollow" ? "link without rel nofollow" : "link without one of the site's rel tokens", context);
    }
  }
  if (name == "a") {
    // Nothing but the sanitizer writes the rel of an <a>: exactly the
    // tokens, in order, or no rel when there are none.
    std::string joined;
    for (const std::string& token : expected) joined += (joined.empty() ? "" : " ") + token;
    if (hasRel != !expected.empty() || rel != joined) fail("link rel other than the site's tokens", context);
    if (hasTarget != (site.newTab && toHost)) fail("target=_blank missing or where it does not belong", context);
  }
}

// Decodes the six references the sanitizer writes; anything else after an
// ampersand is a malformed output.
inline size_t decodeEscape(std::string_view s, size_t i, std::string& out) {
  static const std::pair<std::string_view, char> escapes[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#34;", '"'}, {"&#39;", '\''}, {"&#13;", '\r'}};
  for (const auto& [text, c] : escapes) {
    if (s.substr(i, text.size()) == text) {
      out += c;
      return text.size();
    }
  }
  fail("ampersand that starts none of the written escapes", s.substr(i, 12));
}

// Reads the sanitizer's output with its own strict grammar, independent of
// any tokenizer: text with "<", ">", quotes and ampersands escaped, and tags
// written as "<name", attributes as ` key="value"`, then ">" or "/>", or
// "</name>". Every tag must pass the whitelist.
inline void checkSanitizedForm(std::string_view html, const SiteMarkup& site = SiteMarkup()) {
  auto lowerName = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  std::string scratch;
  std::set<std::string> ids;
  size_t i = 0;
  const size_t n = html.size();
  while (i < n) {
    char c = html[i];
    if (c == '&') {
      scratch.clear();
      i += decodeEscape(html, i, scratch);
      continue;
    }
    if (c == '>' || c == '"' || c == '\'') fail("unescaped markup character in text", html.substr(i, 40));
    if (c != '<') {
      ++i;
      continue;
    }
    const size_t tagStart = i++;
    bool end = i < n && html[i] == '/';
    if (end) ++i;
    size_t nameStart = i;
    while (i < n && lowerName(html[i])) ++i;
    std::string_view name = html.substr(nameStart, i - nameStart);
    if (name.empty()) fail("tag without a lower-case name", html.substr(tagStart, 40));
    std::vector<std::pair<std::string, std::string>> list;
    if (!end) {
      while (i < n && html[i] == ' ') {
        ++i;
        size_t keyStart = i;
        while (i < n && ((html[i] >= 'a' && html[i] <= 'z') || html[i] == '-')) ++i;
        std::string key(html.substr(keyStart, i - keyStart));
        if (key.empty() || html.substr(i, 2) != "=\"") fail("malformed attribute", html.substr(tagStart, 60));
        i += 2;
        std::string value;
        while (i < n && html[i] != '"') {
          char v = html[i];
          if (v == '<' || v == '>' || v == '\'') fail("unescaped character in attribute value", html.substr(tagStart, 60));
          if (v == '&') {
            i += decodeEscape(html, i, value);
          } else {
            value += v;
            ++i;
          }
        }
        if (i >= n) fail("unterminated attribute value", html.substr(tagStart, 60));
        ++i;  // closing quote
        list.emplace_back(std::move(key), std::move(value));
      }
      if (html.substr(i, 2) == "/>") {
        i += 2;
      } else if (i < n && html[i] == '>') {
        ++i;
      } else {
        fail("malformed start tag", html.substr(tagStart, 60));
      }
    } else {
      if (i >= n || html[i] != '>') fail("malformed end tag", html.substr(tagStart, 40));
      ++i;
    }
    checkTag(name, list, html.substr(tagStart, i - tagStart), site);
    for (const auto& [key, value] : list) {
      if (key == "id" && site.uniqueIds && !ids.insert(value).second) fail("id written twice", value);
    }
  }
}

// Reads the output again with the sanitizer's own tokenizer: only
// whitelisted tags with whitelisted attributes and safe URLs, and no comment
// or doctype (the policy writes neither).
inline void checkSanitizedTokens(std::string_view html, const SiteMarkup& site = SiteMarkup()) {
  sanitizer::Tokenizer tokenizer(html);
  size_t steps = 0;
  for (;;) {
    if (++steps > 2 * html.size() + 2) fail("tokenizer does not reach the end of the output", html.substr(0, 80));
    sanitizer::TokenType type = tokenizer.next();
    if (type == sanitizer::TokenType::EndOfInput) return;
    const sanitizer::Token& token = tokenizer.token();
    switch (type) {
      case sanitizer::TokenType::StartTag:
      case sanitizer::TokenType::SelfClosingTag: {
        std::vector<std::pair<std::string_view, std::string_view>> list;
        for (const auto& a : token.attributes) list.emplace_back(a.key, a.value);
        checkTag(token.data, list, token.data, site);
        break;
      }
      case sanitizer::TokenType::EndTag:
        checkTag(token.data, std::vector<std::pair<std::string_view, std::string_view>>{}, token.data, site);
        break;
      case sanitizer::TokenType::Comment:
        fail("comment in the output", token.data);
      case sanitizer::TokenType::Doctype:
        fail("doctype in the output", token.data);
      default:
        break;
    }
  }
}

// What the program promises operators about its output (README, "Limits"):
// at most 32 bytes per input byte plus 256 KiB, whatever the input.
constexpr size_t kOutputBytesPerInputByte = 32;
constexpr size_t kOutputAllowance = 256 * 1024;

inline size_t programOutputBound(size_t inputSize) {
  return kOutputBytesPerInputByte * inputSize + kOutputAllowance;
}

inline void checkProgramOutputSize(size_t inputSize, size_t outputSize) {
  if (outputSize > programOutputBound(inputSize)) {
    fail("output larger than 32 bytes per input byte and 256 KiB",
         "input of " + std::to_string(inputSize) + " bytes gave " + std::to_string(outputSize) + " bytes");
  }
}

// Both readings of a sanitized fragment, against the whitelist as a site's
// options widen it.
inline void checkSanitized(std::string_view html, const SiteMarkup& site = SiteMarkup()) {
  checkSanitizedForm(html, site);
  checkSanitizedTokens(html, site);
}

}  // namespace fuzzcheck
