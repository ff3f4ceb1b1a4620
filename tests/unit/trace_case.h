// A table row for grammar tests: input, extension bits, and the exact
// trace of renderer calls expected (see trace_renderer.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/markdown.h"
#include "tests/unit/trace_renderer.h"

namespace markdown_test {

struct TraceCase {
  std::string input;
  int extensions;
  std::string expected;
};

inline void expectTraces(const std::vector<TraceCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input: \"" << c.input
                                    << "\" extensions: 0x" << std::hex
                                    << c.extensions);
    EXPECT_EQ(trace(c.input, c.extensions), c.expected);
  }
}

}  // namespace markdown_test
