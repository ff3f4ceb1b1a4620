// The policy's table of element rules, and the slot that keeps it.
#include <memory>
#include <mutex>

#include "sanitizer/balance.h"
#include "sanitizer/element_rules.h"

namespace sanitizer {

ElementTable::ElementTable(const Policy& policy)
    : elements_(policy.elsAndAttrs().size()),
      withoutAttrs_(policy.setOfElementsWithoutAttrs().size()),
      skipContent_(policy.setOfElementsToSkipContent().size()) {
  // At most a quarter full, so that a name not in the table meets a free
  // slot soon.
  size_t size = 64;
  while (size < 4 * (elements_ + withoutAttrs_ + skipContent_)) size *= 2;
  slots_.resize(size);
  mask_ = size - 1;
  auto slotFor = [this](std::string_view name) -> Slot& {
    size_t i = slotOf(name);
    while (!slots_[i].name.empty() && slots_[i].name != name) {
      i = (i + 1) & mask_;
    }
    slots_[i].name = name;
    return slots_[i];
  };
  // An empty name marks a free slot, so its rules are kept apart.
  for (const auto& [name, attrs] : policy.elsAndAttrs()) {
    if (name.empty()) continue;
    Slot& s = slotFor(name);
    s.rules.attrs = &attrs;
    s.rules.name = &name;
    s.rules.isVoid = isVoidElement(name);
  }
  for (const std::string& name : policy.setOfElementsWithoutAttrs()) {
    if (!name.empty()) slotFor(name).rules.withoutAttrs = true;
  }
  for (const std::string& name : policy.setOfElementsToSkipContent()) {
    if (!name.empty()) slotFor(name).rules.skipContent = true;
  }
  if (auto element = policy.elsAndAttrs().find(std::string_view());
      element != policy.elsAndAttrs().end()) {
    emptyName_.attrs = &element->second;
    emptyName_.name = &element->first;
    emptyName_.isVoid = isVoidElement("");
  }
  emptyName_.withoutAttrs = policy.setOfElementsWithoutAttrs().contains("");
  emptyName_.skipContent = policy.setOfElementsToSkipContent().contains("");
}

ElementTableSlot::~ElementTableSlot() { delete table_.load(); }

ElementTableSlot& ElementTableSlot::operator=(const ElementTableSlot&) noexcept {
  delete table_.exchange(nullptr);
  return *this;
}

const ElementTable& ElementTableSlot::get(const Policy& policy) const {
  const ElementTable* table = table_.load(std::memory_order_acquire);
  if (table != nullptr && table->current(policy)) return *table;
  std::lock_guard<std::mutex> lock(mutex_);
  table = table_.load(std::memory_order_acquire);
  if (table != nullptr && table->current(policy)) return *table;
  // The policy's tables change only between runs, so no run still reads
  // the table made before they grew.
  auto made = std::make_unique<const ElementTable>(policy);
  delete table_.exchange(made.get(), std::memory_order_acq_rel);
  return *made.release();
}

}  // namespace sanitizer
