// The C interface: the program's bytes in a malloc'd buffer, any input
// bytes, many threads at once, and NULL (not an exception) when memory runs
// out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "golden_files.h"
#include "quorbel_markdown/quorbel_markdown.h"
#include "quorbel_markdown/safe_html.h"

namespace {

// The rendered bytes, or "<NULL>" when the call failed.
std::string render(std::string_view text) {
  size_t len = 12345;
  char* html = quorbel_markdown_render(text.data(), text.size(), &len);
  if (html == nullptr) return "<NULL>";
  EXPECT_EQ('\0', html[len]);
  std::string result(html, len);
  std::free(html);
  return result;
}

using golden::FinalCase;

TEST(CInterface, GivesTheProgramsBytes) {
  const std::vector<FinalCase> cases = golden::finalCases();
  ASSERT_FALSE(cases.empty());
  for (const FinalCase& c : cases) EXPECT_EQ(c.expected, render(c.input));
}

TEST(CInterface, TakesAnyBytes) {
  std::string doc("a\0b *c*\n", 8);
  for (int c = 0; c < 256; ++c) doc.push_back(static_cast<char>(c));
  doc += "\xC3\x28 \xED\xA0\x80 [x](http://h/\0p)\n";
  doc.push_back('\0');
  EXPECT_EQ(quorbel::RenderSafeHtml(doc), render(doc));
  // The length counts every byte before the terminating NUL, not up to the
  // first NUL byte of the input.
  EXPECT_NE(render(doc), render(std::string_view(doc.data(), 1)));
}

TEST(CInterface, EmptyAndNullInput) {
  size_t len = 99;
  char* html = quorbel_markdown_render(nullptr, 0, &len);
  ASSERT_NE(nullptr, html);
  EXPECT_EQ(0u, len);
  EXPECT_STREQ("", html);
  std::free(html);
  html = quorbel_markdown_render("*x*", 3, nullptr);
  ASSERT_NE(nullptr, html);
  EXPECT_STREQ("<p><em>x</em></p>\n", html);
  std::free(html);
}

TEST(CInterface, Version) {
  EXPECT_STREQ(QUORBEL_MARKDOWN_VERSION, quorbel_markdown_version());
  // MAJOR.MINOR.PATCH and nothing more.
  unsigned major = 0, minor = 0, patch = 0;
  int used = 0;
  const char* version = quorbel_markdown_version();
  ASSERT_EQ(3, std::sscanf(version, "%u.%u.%u%n", &major, &minor, &patch, &used));
  EXPECT_EQ(std::strlen(version), static_cast<size_t>(used));
}

TEST(CInterface, ManyThreadsAtOnce) {
  const std::vector<FinalCase> cases = golden::finalCases();
  ASSERT_FALSE(cases.empty());
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&cases, &mismatches, t] {
      for (int round = 0; round < 4; ++round) {
        // Each thread starts at another case, so different documents run
        // side by side.
        for (size_t i = 0; i < cases.size(); ++i) {
          const FinalCase& c = cases[(i + t * 7) % cases.size()];
          size_t len = 0;
          char* html = quorbel_markdown_render(c.input.data(), c.input.size(), &len);
          if (html == nullptr || std::string_view(html, len) != c.expected) ++mismatches[t];
          std::free(html);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(0, mismatches[t]) << "thread " << t;
}

#if !defined(__SANITIZE_ADDRESS__)
// The address space the process holds now, in bytes.
size_t addressSpace() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

TEST(CInterface, NullWhenMemoryRunsOut) {
  // In a child, whose address space is capped a little above what it holds:
  // far too little for converting 32 MB of emphasis and links. Its output
  // needs buffers larger than the 64 MiB heaps that malloc keeps for
  // threads, which earlier tests leave reserved and which an allocation
  // the cap refuses could otherwise still be served from.
  std::string doc;
  while (doc.size() < (32u << 20)) doc += "*a* [b](http://c/d) ";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlim_t cap = addressSpace() + (16u << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    size_t len = 1;
    char* html = quorbel_markdown_render(doc.data(), doc.size(), &len);
    _exit(html == nullptr && len == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status));
}
#endif

}  // namespace
