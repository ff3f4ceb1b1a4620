// Golden cases: tests/golden/NAME.md is a Markdown input;
//   NAME.engine.html  the exact output of the engine and HTML renderer in the
//                     program's fixed configuration;
//   NAME.final.html   the exact bytes the program writes for it.
// Every input needs at least one of the two.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "golden_files.h"
#include "quorbel_markdown/program_configuration.h"

namespace {

namespace fs = std::filesystem;

using golden::expectation;
using golden::readFile;

// Runs the program binary on `input` and returns its standard output.
std::string runBinary(const fs::path& input, int* status) {
  std::string command = std::string("'") + QM_BINARY + "' < '" +
                        input.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe == nullptr) return out;
  char chunk[1 << 14];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
  *status = pclose(pipe);
  return out;
}

TEST(Golden, EveryInputHasAnExpectation) {
  ASSERT_FALSE(golden::inputs().empty());
  for (const auto& input : golden::inputs()) {
    EXPECT_TRUE(fs::exists(expectation(input, "engine")) ||
                fs::exists(expectation(input, "final")))
        << input << " has no expected output";
  }
}

TEST(Golden, EngineOutput) {
  for (const auto& input : golden::inputs()) {
    fs::path expected = expectation(input, "engine");
    if (!fs::exists(expected)) continue;
    std::string got = quorbel::programConfiguration().unsanitized(readFile(input));
    EXPECT_EQ(readFile(expected), got) << "engine output of " << input;
  }
}

TEST(Golden, ProgramOutput) {
  for (const auto& input : golden::inputs()) {
    fs::path expected = expectation(input, "final");
    if (!fs::exists(expected)) continue;
    int status = -1;
    std::string got = runBinary(input, &status);
    EXPECT_EQ(0, status) << input;
    EXPECT_EQ(readFile(expected), got) << "program output of " << input;
  }
}

}  // namespace
