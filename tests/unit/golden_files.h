// The golden cases on disk: tests/golden/NAME.md with NAME.engine.html and
// NAME.final.html beside it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace golden {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every NAME.md of the golden directory, in name order.
inline std::vector<std::filesystem::path> inputs() {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(QM_GOLDEN_DIR)) {
    if (entry.path().extension() == ".md") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// NAME.`kind`.html beside the input NAME.md; `kind` is "engine" or "final".
inline std::filesystem::path expectation(const std::filesystem::path& input,
                                         const char* kind) {
  std::filesystem::path p = input;
  p.replace_extension(std::string(".") + kind + ".html");
  return p;
}

// A golden case with the program's expected bytes.
struct FinalCase {
  std::filesystem::path path;  // NAME.md
  std::string input;
  std::string expected;  // NAME.final.html
};

// Every golden case that has NAME.final.html, in name order.
inline std::vector<FinalCase> finalCases() {
  std::vector<FinalCase> cases;
  for (const auto& input : inputs()) {
    const std::filesystem::path final = expectation(input, "final");
    if (std::filesystem::exists(final)) {
      cases.push_back({input, readFile(input), readFile(final)});
    }
  }
  return cases;
}

}  // namespace golden
