// A value pattern of a policy: a regular expression (RE2 syntax, UTF-8,
// leftmost-first) compiled on its first use. A run tests only the patterns of
// the attributes it meets, and compiling every named pattern up front would
// cost more than converting a typical document.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <quorbel_markdown/text/export.h>

namespace re2 {
class RE2;
}

namespace sanitizer {

class QUORBEL_MARKDOWN_API LazyPattern {
 public:
  explicit LazyPattern(std::string_view text);
  ~LazyPattern();
  LazyPattern(const LazyPattern&) = delete;
  LazyPattern& operator=(const LazyPattern&) = delete;

  // The pattern text, as given.
  const std::string& pattern() const { return text_; }
  // True when the pattern is found anywhere in `value` (unanchored search).
  bool PartialMatch(std::string_view value) const;
  // The compiled expression; compiles it on the first call (thread-safe).
  // A text that does not compile is a programming error: the process aborts.
  const re2::RE2& compiled() const;

 private:
  struct Compiled;
  std::string text_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<const Compiled> compiled_;
};

// Shared by rules, builders and policies; immutable once made.
using Pattern = std::shared_ptr<const LazyPattern>;

}  // namespace sanitizer
