// The entries that give up their input as they go produce the same bytes as
// those that borrow it, and leave the input empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "golden_files.h"
#include "markdown/html.h"
#include "markdown/markdown.h"
#include "quorbel_markdown/safe_html.h"

namespace {

TEST(ReleasingInput, EngineGivesTheSameOutput) {
  // Definitions, tabs, CR line ends and a fence: what the first pass changes
  // must have been read before the input goes.
  const std::string doc =
      "[r]: /u 'T'\r\ntext\twith [a link][r]\r\n```\ncode\t\n```\n";
  auto renderer = markdown::NewHtmlRenderer(0x7800, "", "");
  const std::string want = markdown::Markdown(doc, renderer.get(), 0x4df);
  ASSERT_NE(want.find("<a href=\"/u\" title=\"T\">"), std::string::npos);
  std::string input = doc;
  auto second = markdown::NewHtmlRenderer(0x7800, "", "");
  EXPECT_EQ(want, markdown::MarkdownReleasingInput(std::move(input),
                                                   second.get(), 0x4df));
  EXPECT_TRUE(input.empty());
  input = doc;
  EXPECT_EQ("", markdown::MarkdownReleasingInput(std::move(input), nullptr,
                                                 0x4df));
  EXPECT_TRUE(input.empty());
}

TEST(ReleasingInput, ProductGivesTheGoldenBytes) {
  size_t checked = 0;
  for (const auto& path : golden::inputs()) {
    const std::filesystem::path final = golden::expectation(path, "final");
    if (!std::filesystem::exists(final)) continue;
    std::string input = golden::readFile(path);
    EXPECT_EQ(golden::readFile(final),
              quorbel::RenderSafeHtmlReleasingInput(std::move(input)))
        << path;
    EXPECT_TRUE(input.empty()) << path;
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
