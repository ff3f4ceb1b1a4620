// The engine's HTML handed over block by block, as it is written, gives
// the bytes of the whole handed over at once: from the engine, and through
// the product into the sanitizer.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "golden_files.h"
#include "markdown/html.h"
#include "markdown/in_pieces.h"
#include "markdown/markdown.h"
#include "quorbel_markdown/configuration.h"

namespace {

// A taker that hands everything it gets on, collecting it.
struct Collector {
  std::string taken;
  size_t calls = 0;
  size_t operator()(std::string_view html) {
    ++calls;
    taken.append(html);
    return html.size();
  }
};

TEST(MarkdownInPieces, BlocksJoinedAreTheWholeOutput) {
  const std::string blocks =
      "# Title\n\nA paragraph\nwith two lines.\n\n* a\n* b\n\n> quote\n\n"
      "```\ncode\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n<div>raw</div>\n\n"
      "Last[^1].\n\n[^1]: A note.\n\n";
  // Enough blocks for several hand-overs of some kilobytes each.
  std::string doc;
  for (int i = 0; i < 300; ++i) doc += blocks;
  for (const int extensions : {0x4df, 0x4df | markdown::ExtFootnotes}) {
    auto whole = markdown::NewHtmlRenderer(0x7800, "", "");
    const std::string want = markdown::Markdown(doc, whole.get(), extensions);
    auto renderer = markdown::NewHtmlRenderer(0x7800, "", "");
    Collector collector;
    const std::string rest = markdown::MarkdownInPieces(
        doc, renderer.get(), extensions, {}, markdown::OutputTaker(collector));
    EXPECT_EQ(want, collector.taken + rest);
    EXPECT_GE(collector.calls, 3u);
    // The last byte of each hand-over stays behind: the separating line
    // feed between blocks is written against it.
    EXPECT_FALSE(rest.empty());
  }
}

TEST(MarkdownInPieces, ProductGivesTheGoldenBytes) {
  const quorbel::Configuration configuration{quorbel::SiteOptions{}};
  for (const golden::FinalCase& c : golden::finalCases()) {
    EXPECT_EQ(c.expected, configuration.renderInPieces(c.input)) << c.path;
  }
}

TEST(MarkdownInPieces, LargeDocumentsGiveTheSameBytes) {
  // Past the size from which render hands the HTML over in pieces, through
  // both entries, against the engine's whole HTML sanitized at once.
  std::string doc;
  for (const golden::FinalCase& c : golden::finalCases()) {
    doc += c.input;
    doc += "\n\n";
    if (doc.size() > (256u << 10)) break;
  }
  while (doc.size() < (256u << 10)) doc += doc;
  const quorbel::Configuration configuration{quorbel::SiteOptions{}};
  const std::string want =
      configuration.policy().SanitizeBytes(configuration.unsanitized(doc));
  EXPECT_EQ(want, configuration.render(doc));
  std::string input = doc;
  EXPECT_EQ(want, configuration.renderReleasingInput(std::move(input)));
  EXPECT_TRUE(input.empty());
}

TEST(MarkdownInPieces, OneLongBlockIsSanitizedAtTheEnd) {
  // A single paragraph of 6 MB: nothing can be handed over before the end,
  // and the sanitizer gives the engine's HTML back as it reads it.
  std::string doc;
  while (doc.size() < (6u << 20)) doc += "*a* [b](http://c/d) &amp; \"q\" ";
  const quorbel::Configuration configuration{quorbel::SiteOptions{}};
  EXPECT_EQ(configuration.policy().SanitizeBytes(configuration.unsanitized(doc)),
            configuration.render(doc));
}

}  // namespace
