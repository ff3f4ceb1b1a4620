// What a policy says about an element name, answered from one table made
// from the policy's three name tables. Internal to the sanitizing engine.
//
// Every tag of a run asks about its name. Asking the policy's tables hashes
// the name three times, and remembering the answers per run costs a short
// post more than the asking saves. The policy keeps one table instead, made
// by the first run that needs it and made again when the name tables have
// grown since: names are only ever added to them, and the rules of an added
// name stay where they are, so equal sizes mean the same names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sanitizer/policy.h"

namespace sanitizer {

// The rules for one element name.
struct elementRules {
  const NameMap<attrPolicy>* attrs = nullptr;  // null: the element is not allowed
  const std::string* name = nullptr;  // the policy's own copy of an allowed name
  bool withoutAttrs = false;  // in setOfElementsWithoutAttrs
  bool skipContent = false;   // in setOfElementsToSkipContent
  bool isVoid = false;        // an allowed element without content
};

// Every name of a policy's three element tables with its rules, in an
// open-addressing table; a name in none of them has no rules.
class ElementTable {
 public:
  explicit ElementTable(const Policy& policy);

  // Whether the policy's element tables still hold the names this was
  // made from.
  bool current(const Policy& policy) const {
    return elements_ == policy.elsAndAttrs().size() &&
           withoutAttrs_ == policy.setOfElementsWithoutAttrs().size() &&
           skipContent_ == policy.setOfElementsToSkipContent().size();
  }

  // The policy's rules for the (lower-cased) element `name`.
  const elementRules& of(std::string_view name) const {
    if (name.empty()) return emptyName_;
    for (size_t i = slotOf(name);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.name.size() == name.size() && sameBytes(s.name, name)) {
        return s.rules;
      }
      if (s.name.empty()) return none_;
    }
  }

 private:
  struct Slot {
    std::string_view name;  // the policy's key; empty: a free slot
    elementRules rules;
  };

  // Names are short: a byte loop beats a call to compare them.
  static bool sameBytes(std::string_view a, std::string_view b) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  size_t slotOf(std::string_view name) const {
    const size_t n = name.size();
    const size_t h = (n * 131 + static_cast<unsigned char>(name[0])) * 131 +
                     static_cast<unsigned char>(name[n - 1]) * 7 +
                     static_cast<unsigned char>(name[n / 2]);
    return (h * 0x9E3779B97F4A7C15ull >> 40) & mask_;
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t elements_;
  size_t withoutAttrs_;
  size_t skipContent_;
  elementRules none_;       // for names in no table
  elementRules emptyName_;  // for the empty name, kept out of the slots
};

// What one run reads the rules from: the policy's table.
class elementRulesCache {
 public:
  explicit elementRulesCache(const Policy& policy)
      : table_(policy.elementTable()) {}

  // The policy's rules for the (lower-cased) element `name`.
  const elementRules& of(std::string_view name) const { return table_.of(name); }

 private:
  const ElementTable& table_;
};

}  // namespace sanitizer
