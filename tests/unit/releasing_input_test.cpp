// The entries that give up their input as they go produce the same bytes as
// those that borrow it, and leave the input empty.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
  std::vector<golden::FinalCase> cases = golden::finalCases();
  for (golden::FinalCase& c : cases) {
    EXPECT_EQ(c.expected,
              quorbel::RenderSafeHtmlReleasingInput(std::move(c.input)))
        << c.path;
    EXPECT_TRUE(c.input.empty()) << c.path;
  }
  EXPECT_GT(cases.size(), 0u);
}

}  // namespace
