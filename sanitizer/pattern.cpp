#include "sanitizer/pattern.h"

#include <re2/re2.h>

#include <cstdlib>

namespace sanitizer {

LazyPattern::LazyPattern(std::string_view text) : text_(text) {}

LazyPattern::LazyPattern(std::string_view text, std::string_view asciiMembers,
                         bool matchesEmpty)
    : text_(text), judgesAscii_(true), matchesEmpty_(matchesEmpty) {
  for (const char c : asciiMembers) {
    asciiMembers_.set(static_cast<unsigned char>(c) & 0x7F);
  }
}

LazyPattern::~LazyPattern() = default;

const re2::RE2& LazyPattern::compiled() const {
  std::call_once(once_, [this] {
    compiled_ = std::make_unique<re2::RE2>(
        re2::StringPiece(text_.data(), text_.size()));
    if (!compiled_->ok()) std::abort();
  });
  return *compiled_;
}

bool LazyPattern::PartialMatch(std::string_view value) const {
  if (judgesAscii_) {
    bool onlyAscii = true;
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80) {
        onlyAscii = false;
      } else if (!asciiMembers_[byte]) {
        return false;  // a character the run cannot take
      }
    }
    if (onlyAscii) return matchesEmpty_ || !value.empty();
  }
  return re2::RE2::PartialMatch(re2::StringPiece(value.data(), value.size()),
                                compiled());
}

}  // namespace sanitizer
