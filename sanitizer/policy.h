// The sanitizer's whitelist: which elements may pass, which attributes each
// may carry and which values those may hold, which URL schemes are accepted,
// and how links are rewritten. A policy is assembled with chainable builder
// operations that add or replace rules (never remove them), then only read
// by the sanitizing entry points, which may run concurrently on one policy.
#pragma once

#include <cstddef>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <quorbel_markdown/sanitizer/pattern.h>
#include <quorbel_markdown/sanitizer/url.h>
#include <quorbel_markdown/text/export.h>

namespace sanitizer {

// Lets the name tables be searched with a string_view, without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};
template <class Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// One attribute rule: without a pattern any value passes; with one, the
// pattern must be found somewhere in the value.
struct attrPolicy {
  Pattern regexp;
};

// Decides on a parsed URL of one scheme (true accepts); an empty function
// accepts every URL of the scheme.
using urlPolicy = std::function<bool(const URL&)>;

// Rewrites the accepted, normalised URL `url` of attribute `attribute` on
// `element` in place (both names lower-case); false drops the attribute.
using urlRewrite = std::function<bool(std::string_view element,
                                      std::string_view attribute,
                                      std::string& url)>;

// A list of element, attribute or scheme names, in any letter case.
using Names = std::initializer_list<std::string_view>;

class Policy;
class ElementTable;

// Holds the table of element rules that sanitizing runs read, made from a
// policy's element tables by the first run that needs it; see
// sanitizer/element_rules.h. A copy starts empty: the table points into the
// tables it was made from.
class QUORBEL_MARKDOWN_API ElementTableSlot {
 public:
  ElementTableSlot() = default;
  ElementTableSlot(const ElementTableSlot&) noexcept {}
  ElementTableSlot& operator=(const ElementTableSlot&) noexcept;
  ~ElementTableSlot();

  // The table for `policy`'s tables as they are; made when there is none
  // yet or the tables have grown. Safe for concurrent runs.
  const ElementTable& get(const Policy& policy) const;

 private:
  mutable std::mutex mutex_;
  mutable std::atomic<const ElementTable*> table_{nullptr};
};

// Returned by Policy::AllowAttrs; records its attribute names, with an
// optional pattern, on elements or globally. Use within one expression.
class QUORBEL_MARKDOWN_API attrPolicyBuilder {
 public:
  // Sets the pattern the values must contain; nullptr clears it.
  attrPolicyBuilder& Matching(Pattern regexp);
  // Stores the rules for each element (lower-cased), replacing earlier rules
  // for the same element and attribute; adds the element when needed.
  Policy& OnElements(Names elements);
  // Stores the rules as global rules, replacing earlier ones.
  Policy& Globally();

 private:
  friend class Policy;
  attrPolicyBuilder(Policy& policy, Names attrNames);

  Policy& p;
  std::vector<std::string> attrNames;  // lower-cased, in the given order
  Pattern regexp;
};

class QUORBEL_MARKDOWN_API Policy {
 public:
  // What the policy holds, read-only: the builder operations below are the
  // only way to change it. All names are lower-case.

  // Whether an operation has touched the tables.
  bool initialized() const { return initialized_; }
  bool allowDocType() const { return allowDocType_; }
  bool requireNoFollow() const { return requireNoFollow_; }
  bool requireNoFollowFullyQualifiedLinks() const {
    return requireNoFollowFullyQualifiedLinks_;
  }
  bool addTargetBlankToFullyQualifiedLinks() const {
    return addTargetBlankToFullyQualifiedLinks_;
  }
  bool requireParseableURLs() const { return requireParseableURLs_; }
  bool allowRelativeURLs() const { return allowRelativeURLs_; }
  // Element -> attribute -> rule.
  const NameMap<NameMap<attrPolicy>>& elsAndAttrs() const {
    return elsAndAttrs_;
  }
  // Rules for every element.
  const NameMap<attrPolicy>& globalAttrs() const { return globalAttrs_; }
  // Scheme -> optional check.
  const NameMap<urlPolicy>& allowURLSchemes() const { return allowURLSchemes_; }
  // Elements that may be written with no attribute.
  const NameSet& setOfElementsWithoutAttrs() const {
    return setOfElementsWithoutAttrs_;
  }
  // Elements whose text goes with them when they are not allowed.
  const NameSet& setOfElementsToSkipContent() const {
    return setOfElementsToSkipContent_;
  }
  // The rel tokens every kept a, area or link with an href gets, after
  // "nofollow" when requireNoFollow asks for it; and more for links whose
  // href names a host.
  const std::vector<std::string>& relOnLinks() const { return relOnLinks_; }
  const std::vector<std::string>& relOnFullyQualifiedLinks() const {
    return relOnFullyQualifiedLinks_;
  }
  // Put before every kept id that does not already start with it, and into
  // the in-page references that point at ids (href="#x", headers="x y").
  const std::string& idPrefix() const { return idPrefix_; }
  // Whether an id the output already holds is dropped.
  bool requireUniqueIds() const { return requireUniqueIds_; }
  // Empty: accepted URLs are written as they are.
  const urlRewrite& rewriteURL() const { return rewriteURL_; }

  // Starts rules for the given attributes; see attrPolicyBuilder.
  attrPolicyBuilder AllowAttrs(Names attrNames);
  // Allows the elements; rules they already have stay.
  Policy& AllowElements(Names elements);
  // These three also turn requireParseableURLs on, whatever the argument.
  Policy& RequireNoFollowOnLinks(bool require);
  Policy& RequireNoFollowOnFullyQualifiedLinks(bool require);
  Policy& AddTargetBlankToFullyQualifiedLinks(bool require);
  Policy& RequireParseableURLs(bool require);
  // Also turns requireParseableURLs on.
  Policy& AllowRelativeURLs(bool allow);
  // Accepts every URL of the schemes, dropping earlier callbacks for them.
  Policy& AllowURLSchemes(Names schemes);
  // Accepts URLs of the scheme that `check` approves.
  Policy& AllowURLSchemeWithCustomPolicy(std::string_view scheme,
                                         urlPolicy check);
  Policy& AllowURLSchemes(const std::vector<std::string>& schemes);
  Policy& AllowDocType(bool allow);
  // Every kept link gets these rel tokens (each added unless the link's rel
  // already holds it); they replace tokens set before. Also turns
  // requireParseableURLs on.
  Policy& RequireRelOnLinks(std::vector<std::string> tokens);
  // The same, for links whose href names a host only.
  Policy& RequireRelOnFullyQualifiedLinks(std::vector<std::string> tokens);
  // Prefixes ids and the references to them; see idPrefix.
  Policy& PrefixIds(std::string_view prefix);
  // Keeps the first element with a given id; later ones lose the id.
  Policy& RequireUniqueIds(bool require);
  // Passes every accepted URL of an URL-bearing attribute through `rewrite`.
  Policy& RewriteURLs(urlRewrite rewrite);

  // Bundles of rules.
  // Relative, mailto, http and https URLs; rel="nofollow" on links.
  Policy& AllowStandardURLs();
  // Global dir, lang, id and title.
  Policy& AllowStandardAttributes();
  // Global class.
  Policy& AllowStyling();
  // img with align, alt, height, width and src; standard URLs.
  Policy& AllowImages();
  // data: URLs holding a base64 GIF, JPEG, PNG or WebP image.
  Policy& AllowDataURIImages();
  // ol, ul and li with type (and value on li); dl, dt, dd.
  Policy& AllowLists();
  // Table elements with their layout attributes.
  Policy& AllowTables();

  // The HTML with everything the policy does not allow removed; blank input
  // (only Unicode white space) comes back unchanged.
  std::string Sanitize(std::string_view html) const;
  // The same on a byte string, which need not be valid UTF-8.
  std::string SanitizeBytes(std::string_view html) const;
  // Sanitizes everything the stream yields; empty when reading fails.
  std::string SanitizeReader(std::istream& html) const;
  // Sanitize for a caller that gives its input up: the input's pages go
  // back to the kernel as the sanitizer moves past them, so that a large
  // document and its output are never both wholly resident. Same bytes.
  std::string SanitizeReleasingInput(std::string&& html) const;

 private:
  friend class attrPolicyBuilder;
  friend class elementRulesCache;
  friend QUORBEL_MARKDOWN_API Policy NewPolicy();
  friend QUORBEL_MARKDOWN_API Policy UGCPolicy(
      const std::vector<std::string>& urlSchemes);

  void init();
  void addDefaultElementsWithoutAttrs();
  void addDefaultSkipElementContent();
  Policy& allowImageAttributes();
  // The table of element rules that runs read (made on first use).
  const ElementTable& elementTable() const { return elementTable_.get(*this); }

  bool initialized_ = false;
  bool allowDocType_ = false;
  bool requireNoFollow_ = false;
  bool requireNoFollowFullyQualifiedLinks_ = false;
  bool addTargetBlankToFullyQualifiedLinks_ = false;
  bool requireParseableURLs_ = false;
  bool allowRelativeURLs_ = false;
  NameMap<NameMap<attrPolicy>> elsAndAttrs_;
  NameMap<attrPolicy> globalAttrs_;
  NameMap<urlPolicy> allowURLSchemes_;
  NameSet setOfElementsWithoutAttrs_;
  NameSet setOfElementsToSkipContent_;
  std::vector<std::string> relOnLinks_;
  std::vector<std::string> relOnFullyQualifiedLinks_;
  std::string idPrefix_;
  bool requireUniqueIds_ = false;
  urlRewrite rewriteURL_;
  ElementTableSlot elementTable_;
};

// A policy that allows no element yet, holding the default sets of
// elements that may stand without attributes and of content-skipping
// elements.
QUORBEL_MARKDOWN_API Policy NewPolicy();

}  // namespace sanitizer
