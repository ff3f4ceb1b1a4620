#include "sanitizer/pattern.h"

#include <re2/re2.h>

#include <cstdlib>

namespace sanitizer {

LazyPattern::LazyPattern(std::string_view text) : text_(text) {}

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
  return re2::RE2::PartialMatch(re2::StringPiece(value.data(), value.size()),
                                compiled());
}

}  // namespace sanitizer
