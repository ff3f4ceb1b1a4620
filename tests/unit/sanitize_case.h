// A table row for sanitizer tests: HTML in, the exact sanitized bytes out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sanitizer/policy.h"

namespace sanitizer_test {

struct Case {
  std::string input;
  std::string expected;
};

inline void expectSanitized(const sanitizer::Policy& p,
                            const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(p.Sanitize(c.input), c.expected) << c.input;
  }
}

}  // namespace sanitizer_test
