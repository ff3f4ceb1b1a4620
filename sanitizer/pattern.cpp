#include "sanitizer/pattern.h"

#include <re2/re2.h>

#include <cstdlib>

namespace sanitizer {

// The expression, and whether it is found in the empty value, known from
// the start: empty attribute values are common, and a search costs a few
// hundred instructions however short the value.
struct LazyPattern::Compiled {
  explicit Compiled(const std::string& text)
      : re(re2::StringPiece(text.data(), text.size())),
        matchesEmpty(re.ok() &&
                     re2::RE2::PartialMatch(re2::StringPiece("", 0), re)) {}
  re2::RE2 re;
  bool matchesEmpty;
};

LazyPattern::LazyPattern(std::string_view text) : text_(text) {}

LazyPattern::~LazyPattern() = default;

const re2::RE2& LazyPattern::compiled() const {
  std::call_once(once_, [this] {
    compiled_ = std::make_unique<const Compiled>(text_);
    if (!compiled_->re.ok()) std::abort();
  });
  return compiled_->re;
}

bool LazyPattern::PartialMatch(std::string_view value) const {
  const re2::RE2& re = compiled();
  if (value.empty()) return compiled_->matchesEmpty;
  return re2::RE2::PartialMatch(re2::StringPiece(value.data(), value.size()),
                                re);
}

}  // namespace sanitizer
