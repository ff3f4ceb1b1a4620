// Checks shared by the fuzz targets. Each one aborts with a message naming
// the broken property, so that libFuzzer records the input as a finding.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sanitizer/tokenizer.h"

namespace fuzzcheck {

[[noreturn]] inline void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %s: ", what);
  std::fwrite(detail.data(), 1, detail.size() < 400 ? detail.size() : 400, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// The scheme a browser sees in a URL attribute's decoded value, lower-cased,
// or "" for a relative URL: the browser's URL parser first trims C0 controls
// and spaces from both ends and drops every tab, line feed and carriage
// return, then reads ALPHA *(ALPHA / DIGIT / "+" / "-" / ".") ":".
inline std::string browserScheme(std::string_view value) {
  size_t b = 0, e = value.size();
  while (b < e && static_cast<unsigned char>(value[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(value[e - 1]) <= 0x20) --e;
  std::string cleaned;
  for (size_t i = b; i < e; ++i) {
    char c = value[i];
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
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

inline bool safeURL(std::string_view decoded) {
  std::string scheme = browserScheme(decoded);
  return scheme.empty() || scheme == "http" || scheme == "https" || scheme == "mailto";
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

// Checks one tag of the output against the whitelist. `attributes` holds
// (key, decoded value) pairs.
template <typename Attributes>
void checkTag(std::string_view name, const Attributes& attributes, std::string_view context) {
  const auto& table = whitelist();
  auto element = table.find(name);
  if (element == table.end()) fail("element outside the whitelist", name);
  bool hasHref = false, hasNoFollow = false;
  for (const auto& [key, value] : attributes) {
    if (key.empty()) fail("empty attribute key", context);
    if (!element->second.count(std::string(key)) && !globalAttribute(key)) {
      fail("attribute outside the whitelist", std::string(name) + " " + std::string(key));
    }
    if (urlAttribute(name, key)) {
      if (!safeURL(value)) fail("unsafe URL scheme", std::string(key) + "=" + std::string(value));
      if (key == "href") hasHref = true;
    }
    if (key == "rel" && std::string_view(value).find("nofollow") != std::string_view::npos) hasNoFollow = true;
  }
  if (hasHref && !hasNoFollow) fail("link without rel nofollow", context);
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
inline void checkSanitizedForm(std::string_view html) {
  auto lowerName = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  std::string scratch;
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
    checkTag(name, list, html.substr(tagStart, i - tagStart));
  }
}

// Reads the output again with the sanitizer's own tokenizer: only
// whitelisted tags with whitelisted attributes and safe URLs, and no comment
// or doctype (the policy writes neither).
inline void checkSanitizedTokens(std::string_view html) {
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
        checkTag(token.data, list, token.data);
        break;
      }
      case sanitizer::TokenType::EndTag:
        checkTag(token.data, std::vector<std::pair<std::string_view, std::string_view>>{}, token.data);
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

// Both readings of a sanitized fragment.
inline void checkSanitized(std::string_view html) {
  checkSanitizedForm(html);
  checkSanitizedTokens(html);
}

}  // namespace fuzzcheck
