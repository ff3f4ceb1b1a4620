// How often a text occurs in another, for tests that count written markup.
#pragma once

#include <cstddef>
#include <string>

namespace test_text {

// Non-overlapping occurrences of `what` in `text`.
inline size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

}  // namespace test_text
