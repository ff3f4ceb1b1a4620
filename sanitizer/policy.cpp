// Policy construction: the builder operations and the default sets.
#include "sanitizer/policy.h"

#include <utility>

#include "text/unicode.h"

namespace sanitizer {

namespace {

// Maps every character to its lower-case form; bytes that are not valid
// UTF-8 are kept as they are. Names are nearly always lower-case ASCII
// already, and a process that builds a policy for one post should not pay
// the Unicode tables for each of its hundreds of names.
std::string lowerName(std::string_view name) {
  // One upper-case letter or non-ASCII byte sends the whole name to the Unicode mapping. "href" is
  // copied as it is, while "onClick" takes the slower way because of its 'C'.
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z')) {
      return unicode::lowerCase(name, unicode::InvalidByte::Keep);
    }
  }
  return std::string(name);
}

}  // namespace

attrPolicyBuilder::attrPolicyBuilder(Policy& policy, Names attrNames)
    : p(policy) {
  // The parameter hides the member of the same name, so `this->` is needed to reach the member.
  // The names are lower-cased here once, and OnElements and Globally then use them directly as
  // keys.
  this->attrNames.reserve(attrNames.size());
  for (std::string_view name : attrNames) {
    this->attrNames.push_back(lowerName(name));
  }
}

// Sets the pattern for the rules that a following OnElements or Globally writes. Until one of
// those is called, no attribute rule reaches the policy.
attrPolicyBuilder& attrPolicyBuilder::Matching(Pattern pattern) {
  regexp = std::move(pattern);
  return *this;
}

Policy& attrPolicyBuilder::OnElements(Names elements) {
  if (attrNames.empty()) return p;  // an empty builder adds no element
  for (std::string_view element : elements) {
    // operator[] creates a missing entry, so giving an element an attribute also allows the
    // element. An existing entry keeps its other attributes.
    auto& attrs = p.elsAndAttrs_[lowerName(element)];
    for (const std::string& attr : attrNames) {
      // The last rule for an element and attribute wins; patterns are not combined. Two attributes
      // on two elements make four rules, all sharing one compiled pattern.
      attrs.insert_or_assign(attr, attrPolicy{regexp});
    }
  }
  return p;
}

// Writes to the global table only. Unlike OnElements, it does not allow any element.
Policy& attrPolicyBuilder::Globally() {
  for (const std::string& attr : attrNames) {
    p.globalAttrs_.insert_or_assign(attr, attrPolicy{regexp});
  }
  return p;
}

void Policy::init() {
  // The tables always exist; a policy only records that it was touched.
  initialized_ = true;
}

// The builder keeps a reference to this policy, so it must not outlive it.
attrPolicyBuilder Policy::AllowAttrs(Names attrNames) {
  init();
  return attrPolicyBuilder(*this, attrNames);
}

Policy& Policy::AllowElements(Names elements) {
  init();
  for (std::string_view element : elements) {
    // try_emplace leaves an existing entry alone, so calling this after AllowAttrs does not lose
    // the element's attribute rules.
    elsAndAttrs_.try_emplace(lowerName(element));
  }
  return *this;
}

Policy& Policy::RequireNoFollowOnLinks(bool require) {
  requireNoFollow_ = require;
  // Parsing is switched on whatever `require` says, as in the other link and URL scheme setters.
  // Only RequireParseableURLs(false), called after them, switches it off.
  requireParseableURLs_ = true;
  return *this;
}

Policy& Policy::RequireNoFollowOnFullyQualifiedLinks(bool require) {
  requireNoFollowFullyQualifiedLinks_ = require;
  requireParseableURLs_ = true;
  return *this;
}

Policy& Policy::AddTargetBlankToFullyQualifiedLinks(bool require) {
  addTargetBlankToFullyQualifiedLinks_ = require;
  requireParseableURLs_ = true;
  return *this;
}

Policy& Policy::RequireParseableURLs(bool require) {
  requireParseableURLs_ = require;
  return *this;
}

Policy& Policy::AllowRelativeURLs(bool allow) {
  requireParseableURLs_ = true;
  allowRelativeURLs_ = allow;
  return *this;
}

Policy& Policy::AllowURLSchemes(Names schemes) {
  init();
  requireParseableURLs_ = true;
  for (std::string_view scheme : schemes) {
    // An empty urlPolicy means the scheme has no check of its own. It replaces a check that
    // AllowURLSchemeWithCustomPolicy set earlier for the same scheme.
    allowURLSchemes_.insert_or_assign(lowerName(scheme), urlPolicy());
  }
  return *this;
}

Policy& Policy::AllowURLSchemeWithCustomPolicy(std::string_view scheme,
                                               urlPolicy check) {
  init();
  requireParseableURLs_ = true;
  allowURLSchemes_.insert_or_assign(lowerName(scheme), std::move(check));
  return *this;
}

// The same steps as the Names overload, for a list built at run time. Keep the two alike.
Policy& Policy::AllowURLSchemes(const std::vector<std::string>& schemes) {
  init();
  requireParseableURLs_ = true;
  for (const std::string& scheme : schemes) {
    allowURLSchemes_.insert_or_assign(lowerName(scheme), urlPolicy());
  }
  return *this;
}

Policy& Policy::RequireRelOnLinks(std::vector<std::string> tokens) {
  // Replaces the tokens of an earlier call; the lists are not merged.
  relOnLinks_ = std::move(tokens);
  requireParseableURLs_ = true;
  return *this;
}

Policy& Policy::RequireRelOnFullyQualifiedLinks(
    std::vector<std::string> tokens) {
  relOnFullyQualifiedLinks_ = std::move(tokens);
  requireParseableURLs_ = true;
  return *this;
}

Policy& Policy::PrefixIds(std::string_view prefix) {
  idPrefix_ = prefix;
  return *this;
}

Policy& Policy::RequireUniqueIds(bool require) {
  requireUniqueIds_ = require;
  return *this;
}

Policy& Policy::RewriteURLs(urlRewrite rewrite) {
  // One function is held at a time, so a second call replaces the first instead of chaining to it.
  rewriteURL_ = std::move(rewrite);
  return *this;
}

Policy& Policy::AllowDocType(bool allow) {
  allowDocType_ = allow;
  return *this;
}

// Fills a separate set and allows nothing by itself: an element is allowed only by an entry in
// elsAndAttrs_. The names skip lowerName, so write additions in lower case, like the keys of that
// table.
void Policy::addDefaultElementsWithoutAttrs() {
  init();
  for (std::string_view name :
       {"abbr",     "acronym",  "article", "aside",      "audio",  "b",
        "bdi",      "blockquote", "body",  "br",         "button", "canvas",
        "caption",  "cite",     "code",    "col",        "colgroup", "datalist",
        "dd",       "del",      "details", "dfn",        "div",    "dl",
        "dt",       "em",       "fieldset", "figcaption", "figure", "footer",
        "h1",       "h2",       "h3",      "h4",         "h5",     "h6",
        "head",     "header",   "hgroup",  "hr",         "html",   "i",
        "ins",      "kbd",      "li",      "mark",       "nav",    "ol",
        "optgroup", "option",   "p",       "pre",        "q",      "rp",
        "rt",       "ruby",     "s",       "samp",       "section", "select",
        "small",    "span",     "strike",  "strong",     "style",  "sub",
        "summary",  "sup",      "svg",     "table",      "tbody",  "td",
        "textarea", "tfoot",    "th",      "thead",      "time",   "tr",
        "tt",       "u",        "ul",      "var",        "video",  "wbr"}) {
    setOfElementsWithoutAttrs_.emplace(name);
  }
}

// These names skip lowerName too. "style" stands in both default sets, so a change to how it is
// treated has to consider each of them.
void Policy::addDefaultSkipElementContent() {
  init();
  for (std::string_view name :
       {"frame", "frameset", "iframe", "noembed", "noframes", "noscript",
        "nostyle", "object", "script", "style", "title"}) {
    setOfElementsToSkipContent_.emplace(name);
  }
}

Policy NewPolicy() {
  Policy policy;
  // Room for the default sets and a whitelist's elements, made at once
  // rather than by rehashing as they grow.
  policy.elsAndAttrs_.reserve(128);
  // The reserves must come before the two fills below to save any rehashing. The defaults are 84
  // and 11 names, which fit in 128 and 16.
  policy.setOfElementsWithoutAttrs_.reserve(128);
  policy.setOfElementsToSkipContent_.reserve(16);
  policy.addDefaultElementsWithoutAttrs();
  policy.addDefaultSkipElementContent();
  // The new policy has its default sets but no allowed element or attribute; the caller adds
  // those.
  return policy;
}

}  // namespace sanitizer
