/*
 * Reads finished HTML back token by token and turns each departure from hard-coded tables into one
 * line of text. whitelistProblems drives the loop: a tag's name is looked up in the element table,
 * its attributes must be in that element's set or the global one, and the values of URL attributes
 * go on to isAllowedUrl. Comments and doctypes are reported outright, while tokens such as text
 * pass unchecked. Both tables are function-local statics, built on first use and only read
 * afterwards.
 */
#include "output_whitelist.h"

#include <map>
#include <set>

#include "sanitizer/tokenizer.h"

namespace output_check {

namespace {

const std::set<std::string, std::less<>>& globalAttributes() {
  static const std::set<std::string, std::less<>> attrs = {"dir", "lang", "id",
                                                           "title"};
  return attrs;
}

// Allowed elements and their own attributes.
const std::map<std::string, std::set<std::string>, std::less<>>& elements() {
  static const std::map<std::string, std::set<std::string>, std::less<>> e = [] {
    std::map<std::string, std::set<std::string>, std::less<>> m;
    for (const char* plain :
         {"abbr", "acronym", "article", "aside", "b", "br", "caption", "cite",
          "code", "dd", "dfn", "div", "dl", "dt", "em", "figcaption", "figure",
          "h1", "h2", "h3", "h4", "h5", "h6", "hgroup", "hr", "i", "mark", "p",
          "pre", "rp", "rt", "ruby", "s", "samp", "section", "small", "span",
          "strike", "strong", "sub", "summary", "sup", "tt", "u", "var",
          "wbr"}) {
      // An empty set still makes the element known: title on <b> then passes through the global
      // set, whereas a name missing from the map is reported as an element.
      m[plain] = {};
    }
    m["a"] = {"href", "rel"};
    m["area"] = {"alt", "coords", "href", "rel", "shape"};
    m["bdi"] = m["bdo"] = {"dir"};
    m["blockquote"] = m["q"] = {"cite"};
    m["col"] = m["colgroup"] = {"align", "height", "width", "span", "valign"};
    m["del"] = m["ins"] = {"cite", "datetime"};
    m["details"] = {"open"};
    m["img"] = {"align", "alt", "height", "width", "src"};
    m["li"] = {"type", "value"};
    m["meter"] = {"value", "min", "max", "low", "high", "optimum"};
    m["ol"] = m["ul"] = {"type"};
    m["progress"] = {"value", "max"};
    m["table"] = {"height", "width", "summary"};
    m["tbody"] = m["tfoot"] = m["thead"] = m["tr"] = {"align", "valign"};
    m["td"] = m["th"] = {"abbr",   "align", "colspan", "rowspan", "headers",
                         "height", "width", "scope",   "valign",  "nowrap"};
    m["time"] = {"datetime"};
    return m;
  }();
  return e;
}

bool isUrlAttribute(std::string_view element, std::string_view key) {
  return (key == "href" && (element == "a" || element == "area")) ||
         (key == "cite" && (element == "blockquote" || element == "q")) ||
         (key == "src" && element == "img");
}

// Changes ASCII capitals only, 'J' (74) to 'j' (106), whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

}  // namespace

bool isAllowedUrl(std::string_view url) {
  // Tabs and line breaks go first because they may split a scheme: "java\tscript:x" becomes
  // "javascript:x" and is refused below.
  std::string cleaned;
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  // Without the casts, bytes from 0x80 up would be negative where char is signed and be trimmed as
  // blanks. If only blanks are left, a meets b, u is empty and the URL counts as relative.
  size_t a = 0, b = cleaned.size();
  while (a < b && static_cast<unsigned char>(cleaned[a]) <= 0x20) ++a;
  while (b > a && static_cast<unsigned char>(cleaned[b - 1]) <= 0x20) --b;
  std::string_view u(cleaned.data() + a, b - a);
  // A scheme is a letter followed by letters, digits, '+', '-', '.' and ':'.
  size_t i = 0;
  auto isLetter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  if (i < u.size() && isLetter(u[i])) {
    while (i < u.size() &&
           (isLetter(u[i]) || (u[i] >= '0' && u[i] <= '9') || u[i] == '+' ||
            u[i] == '-' || u[i] == '.')) {
      ++i;
    }
    // The colon must directly follow the scheme characters: "x/y:z" stops at the slash and is
    // relative, while "ab:c" has the scheme "ab" and is refused.
    if (i < u.size() && u[i] == ':') {
      std::string scheme;
      for (size_t k = 0; k < i; ++k) scheme.push_back(lower(u[k]));
      return scheme == "http" || scheme == "https" || scheme == "mailto";
    }
  }
  return true;  // no scheme: relative
}

std::vector<std::string> whitelistProblems(std::string_view html) {
  std::vector<std::string> problems;
  sanitizer::Tokenizer tokenizer(html);
  for (;;) {
    sanitizer::TokenType type = tokenizer.next();
    if (type == sanitizer::TokenType::EndOfInput) break;
    const sanitizer::Token& t = tokenizer.token();
    switch (type) {
      case sanitizer::TokenType::Comment:
        problems.push_back("comment <!--" + t.data + "-->");
        break;
      case sanitizer::TokenType::Doctype:
        problems.push_back("doctype " + t.data);
        break;
      case sanitizer::TokenType::StartTag:
      case sanitizer::TokenType::SelfClosingTag:
      // End tags get the same checks, so a lone </script> is reported too.
      case sanitizer::TokenType::EndTag: {
        auto element = elements().find(t.data);
        if (element == elements().end()) {
          problems.push_back("element <" + t.data + ">");
          // Leaves the switch, so the attributes of an unknown element add no further lines.
          break;
        }
        for (const auto& attr : t.attributes) {
          // Membership comes first, so an attribute gives at most one line, and values are looked
          // at only for allowed names.
          if (!element->second.count(attr.key) &&
              !globalAttributes().count(attr.key)) {
            problems.push_back("attribute " + attr.key + " on <" + t.data +
                               ">");
          } else if (attr.key == "rel" && t.data == "a" &&
                     attr.value != "nofollow") {
            problems.push_back("rel=\"" + attr.value + "\" on <a>");
          } else if (isUrlAttribute(t.data, attr.key) &&
                     !isAllowedUrl(attr.value)) {
            problems.push_back("URL " + attr.key + "=\"" + attr.value +
                               "\" on <" + t.data + ">");
          }
        }
        break;
      }
      default:
        break;
    }
  }
  return problems;
}

}  // namespace output_check
