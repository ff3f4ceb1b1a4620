// The sanitizing engine: reads HTML as a flat stream of tokens, keeps what
// the policy allows and writes every kept token back in one fixed form.
#include <re2/re2.h>
#include <utf8proc.h>

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sanitizer/policy.h"
#include "sanitizer/tokenizer.h"
#include "sanitizer/url.h"
#include "text/unicode.h"

namespace sanitizer {

namespace {

using AttrTable = NameMap<attrPolicy>;

// True when every character of `text` has the Unicode White_Space property;
// bytes that are not valid UTF-8 are not white space.
bool isBlank(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c < 0x80) {
      if (c != ' ' && (c < '\t' || c > '\r')) return false;
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
        static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0 || !unicode::isWhiteSpace(static_cast<char32_t>(cp))) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

// Appends `text` with the six characters that could end a text run or a
// quoted value written as references; every other byte is copied.
void appendEscaped(std::string& out, std::string_view text) {
  static const std::array<std::string_view, 256> replacements = [] {
    std::array<std::string_view, 256> table{};
    table['&'] = "&amp;";
    table['\''] = "&#39;";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['"'] = "&#34;";
    table['\r'] = "&#13;";
    return table;
  }();
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view replacement =
        replacements[static_cast<uint8_t>(text[i])];
    if (replacement.empty()) continue;
    out.append(text.data() + run, i - run);
    out.append(replacement);
    run = i + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

// Writes `open`, the tag name with its attributes, and `close`.
void writeTag(std::string& out, const Token& tag, std::string_view open,
              std::string_view close) {
  out.append(open);
  out.append(tag.data);
  for (const Attribute& attr : tag.attributes) {
    out.push_back(' ');
    out.append(attr.key);
    out.append("=\"");
    appendEscaped(out, attr.value);
    out.push_back('"');
  }
  out.append(close);
}

// The attribute of `element` that holds a URL the engine tests, or an empty
// view when the element has none.
std::string_view urlAttribute(std::string_view element) {
  if (element == "a" || element == "area" || element == "link") return "href";
  if (element == "blockquote" || element == "q") return "cite";
  if (element == "img" || element == "script") return "src";
  return {};
}

bool linkable(std::string_view element) {
  return !urlAttribute(element).empty();
}

// Whether `rules` has a rule for the attribute that its value satisfies.
bool takenBy(const AttrTable& rules, const Attribute& attr) {
  auto rule = rules.find(attr.key);
  if (rule == rules.end()) return false;
  const Pattern& pattern = rule->second.regexp;
  return !pattern || pattern->PartialMatch(attr.value);
}

// The URL text to write for `value`, or nullopt when it is rejected.
std::optional<std::string> validURL(const Policy& p, std::string_view value) {
  if (!p.requireParseableURLs) return std::string(value);
  if (value.find_first_of(" \t\n") != std::string_view::npos) {
    return std::nullopt;
  }
  std::optional<URL> url = parseURL(value);
  if (!url) return std::nullopt;
  if (!url->scheme.empty()) {
    auto scheme = p.allowURLSchemes.find(url->scheme);
    if (scheme == p.allowURLSchemes.end()) return std::nullopt;
    if (scheme->second && !scheme->second(*url)) return std::nullopt;
    return serializeURL(*url);
  }
  if (!p.allowRelativeURLs) return std::nullopt;
  std::string serialized = serializeURL(*url);
  if (serialized.empty()) return std::nullopt;
  return serialized;
}

// Adds rel="nofollow" and target="_blank" to a link as the policy asks,
// rewriting an existing rel or target in place.
void markLink(const Policy& p, std::string_view element,
              std::vector<Attribute>& attrs) {
  bool hasHref = false;
  bool externalLink = false;
  for (const Attribute& attr : attrs) {
    if (attr.key != "href") continue;
    hasHref = true;
    std::optional<URL> url = parseURL(attr.value);
    if (url && !url->host.empty()) externalLink = true;
  }
  if (!hasHref) return;

  const bool addNoFollow = p.requireNoFollow ||
                           (externalLink && p.requireNoFollowFullyQualifiedLinks);
  const bool addTargetBlank =
      externalLink && p.addTargetBlankToFullyQualifiedLinks;
  const bool isAnchor = element == "a";
  bool noFollowFound = false;
  bool targetFound = false;
  for (Attribute& attr : attrs) {
    if (addNoFollow && attr.key == "rel") {
      if (attr.value.find("nofollow") == std::string::npos) {
        attr.value.append(" nofollow");
      }
      noFollowFound = true;
    } else if (addTargetBlank && isAnchor && attr.key == "target") {
      if (attr.value.find("_blank") == std::string::npos) {
        attr.value = "_blank";
      }
      targetFound = true;
    }
  }
  if (addNoFollow && !noFollowFound) {
    attrs.push_back(Attribute{"", "rel", "nofollow"});
  }
  if (isAnchor && addTargetBlank && !targetFound) {
    attrs.push_back(Attribute{"", "target", "_blank"});
  }
}

// Keeps, in order, the attributes that the element's rules or the global
// rules take, then tests and normalises URLs and marks links.
void sanitizeAttrs(const Policy& p, std::string_view element,
                   std::vector<Attribute>& attrs, const AttrTable& rules) {
  if (attrs.empty()) return;
  size_t kept = 0;
  for (size_t i = 0; i < attrs.size(); ++i) {
    if (takenBy(rules, attrs[i]) || takenBy(p.globalAttrs, attrs[i])) {
      if (kept != i) attrs[kept] = std::move(attrs[i]);
      ++kept;
    }
  }
  attrs.resize(kept);
  if (attrs.empty() || !linkable(element)) return;

  if (p.requireParseableURLs) {
    const std::string_view urlKey = urlAttribute(element);
    kept = 0;
    for (size_t i = 0; i < attrs.size(); ++i) {
      if (attrs[i].key == urlKey) {
        std::optional<std::string> url = validURL(p, attrs[i].value);
        if (!url) continue;
        attrs[i].value = std::move(*url);
      }
      if (kept != i) attrs[kept] = std::move(attrs[i]);
      ++kept;
    }
    attrs.resize(kept);
  }

  if ((p.requireNoFollow || p.requireNoFollowFullyQualifiedLinks ||
       p.addTargetBlankToFullyQualifiedLinks) &&
      !attrs.empty() &&
      (element == "a" || element == "area" || element == "link")) {
    markLink(p, element, attrs);
  }
}

// The token loop. Two single flags, not stacks: nesting is not tracked.
void sanitize(const Policy& p, std::string_view html, std::string& out) {
  out.reserve(html.size() + html.size() / 8 + 16);
  Tokenizer tokenizer(html);
  bool skipElementContent = false;
  bool skipClosingTag = false;
  for (;;) {
    const TokenType type = tokenizer.next();
    Token& token = tokenizer.token();
    switch (type) {
      case TokenType::EndOfInput:
        return;
      case TokenType::Doctype:
        if (p.allowDocType) {
          out.append("<!DOCTYPE ");
          out.append(token.data);
          out.push_back('>');
        }
        break;
      case TokenType::Comment:
        break;
      case TokenType::StartTag:
      case TokenType::SelfClosingTag: {
        const bool selfClosing = type == TokenType::SelfClosingTag;
        auto element = p.elsAndAttrs.find(token.data);
        if (element == p.elsAndAttrs.end()) {
          if (!selfClosing && p.setOfElementsToSkipContent.contains(token.data)) {
            skipElementContent = true;
          }
          break;
        }
        sanitizeAttrs(p, token.data, token.attributes, element->second);
        if (token.attributes.empty() &&
            !p.setOfElementsWithoutAttrs.contains(token.data)) {
          if (!selfClosing) skipClosingTag = true;
          break;
        }
        writeTag(out, token, "<", selfClosing ? "/>" : ">");
        break;
      }
      case TokenType::EndTag:
        if (skipClosingTag) {
          skipClosingTag = false;
          break;
        }
        if (!p.elsAndAttrs.contains(token.data)) {
          if (p.setOfElementsToSkipContent.contains(token.data)) {
            skipElementContent = false;
          }
          break;
        }
        writeTag(out, token, "</", ">");
        break;
      case TokenType::Text:
        if (!skipElementContent) appendEscaped(out, token.data);
        break;
    }
  }
}

}  // namespace

std::string Policy::Sanitize(std::string_view html) const {
  if (isBlank(html)) return std::string(html);
  std::string out;
  sanitize(*this, html, out);
  return out;
}

std::string Policy::SanitizeBytes(std::string_view html) const {
  return Sanitize(html);
}

std::string Policy::SanitizeReader(std::istream& html) const {
  std::string input;
  char chunk[1 << 16];
  while (html.read(chunk, sizeof chunk) || html.gcount() > 0) {
    input.append(chunk, static_cast<size_t>(html.gcount()));
  }
  // A failing reader loses everything, even what was already read.
  if (html.bad()) return std::string();
  std::string out;
  sanitize(*this, input, out);
  return out;
}

}  // namespace sanitizer
