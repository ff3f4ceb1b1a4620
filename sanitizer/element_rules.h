// What a policy says about an element name, remembered for the names a run
// meets again and again. Internal to the sanitizing engine.
//
// A fragment uses a handful of element names thousands of times each.
// Asking the policy's three name tables every time hashes the name three
// times; a small table of the names met so far, keyed by their length and
// two of their bytes, answers a repeated name with one short comparison.
// Every answer is still the policy's own: a name not in the table, or one
// too long to keep, is looked up in the policy.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "sanitizer/policy.h"

namespace sanitizer {

// The rules for one element name.
struct elementRules {
  const NameMap<attrPolicy>* attrs = nullptr;  // null: the element is not allowed
  const std::string* name = nullptr;  // the policy's own copy of an allowed name
  bool withoutAttrs = false;  // in setOfElementsWithoutAttrs
  bool skipContent = false;   // in setOfElementsToSkipContent
};

class elementRulesCache {
 public:
  explicit elementRulesCache(const Policy& policy) : policy_(policy) {}

  // The policy's rules for the (lower-cased) element `name`.
  const elementRules& of(std::string_view name) {
    if (name.size() - 1 < kLongestKept) {  // 1 to kLongestKept bytes
      const entry& e = entries_[slotOf(name)];
      if (e.used && sameName(e.name, name)) return e.rules;
    }
    return miss(name);
  }

 private:
  static constexpr size_t kSlots = 64;
  static constexpr size_t kLongestKept = 32;

  struct entry {
    std::string name;
    elementRules rules;
    bool used = false;
  };

  // Names are short: a byte loop beats a call to compare them.
  static bool sameName(const std::string& kept, std::string_view name) {
    if (kept.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      if (kept[i] != name[i]) return false;
    }
    return true;
  }

  static size_t slotOf(std::string_view name) {
    const size_t n = name.size();
    return (n * 31 + static_cast<unsigned char>(name[0]) * 7 +
            static_cast<unsigned char>(name[n - 1])) %
           kSlots;
  }

  // A name not in the table: asks the policy, and keeps the answer when the
  // name is short enough.
  [[gnu::noinline]] const elementRules& miss(std::string_view name) {
    if (name.empty() || name.size() > kLongestKept) {
      uncached_ = lookUp(name);
      return uncached_;
    }
    entry& e = entries_[slotOf(name)];
    e.name.assign(name);
    e.rules = lookUp(name);
    e.used = true;
    return e.rules;
  }

  elementRules lookUp(std::string_view name) const {
    elementRules rules;
    auto element = policy_.elsAndAttrs.find(name);
    if (element != policy_.elsAndAttrs.end()) {
      rules.attrs = &element->second;
      rules.name = &element->first;
    }
    rules.withoutAttrs = policy_.setOfElementsWithoutAttrs.contains(name);
    rules.skipContent = policy_.setOfElementsToSkipContent.contains(name);
    return rules;
  }

  const Policy& policy_;
  std::array<entry, kSlots> entries_;
  elementRules uncached_;
};

}  // namespace sanitizer
