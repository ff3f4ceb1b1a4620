// Sanitizing an input that is given up: the input's pages go back to the
// kernel behind the token loop, and the output is byte for byte what
// Sanitize writes.
#include "sanitizer/input_release.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "sanitizer/policies.h"
#include "sanitizer/policy.h"

namespace {

using sanitizer::InputRelease;

// Ordinary blocks, then at each release step one of the shapes that could
// go wrong if a release reached too far: a long text run, raw text, a long
// attribute value and a comment, each crossing the step; an element left
// open from the start to the end, a dropped start tag whose end tag comes
// megabytes later, and ids repeated far apart.
std::string largeHtml() {
  const std::string block =
      "<h2 id=\"part\">Part &amp; parcel</h2>\n<p>Some <em>text</em> with a "
      "<a href=\"https://example.com/a?b=1&amp;c=2#d\">link</a>, "
      "<a href=\"#part\">in page</a> and &ldquo;quotes&rdquo;<br/>\n"
      "<code class=\"x\">a &lt; b</code></p>\n<ul>\n<li>one</li>\n<li>two"
      "</li>\n</ul>\n<table><tr><td>cell</td></tr></table>\n";
  std::string html = "<div><form><b>";
  size_t nextStep = InputRelease::kStep - 4096;
  int shape = 0;
  while (html.size() < 5 * InputRelease::kStep) {
    html += block;
    if (html.size() < nextStep) continue;
    switch (shape++ % 4) {
      case 0:
        html += "<p>" + std::string(InputRelease::kStep / 2, 't') + "</p>";
        break;
      case 1:
        html += "<script>" + std::string(InputRelease::kStep / 2, '<') +
                "</script><style>x</style>";
        break;
      case 2:
        html += "<img alt=\"" + std::string(InputRelease::kStep / 2, 'a') +
                "\" src=\"/i.png\">";
        break;
      case 3:
        html += "<!--" + std::string(InputRelease::kStep / 2, '-') + "-->";
        break;
    }
    nextStep += InputRelease::kStep;
  }
  html += "</b></form></div>\r\n";
  return html;
}

TEST(InputRelease, SanitizingGivesTheSameBytes) {
  sanitizer::Policy p = sanitizer::UGCPolicy();
  p.AllowAttrs({"class"}).OnElements({"code"});
  p.AddTargetBlankToFullyQualifiedLinks(true);
  p.PrefixIds("user-");
  p.RequireUniqueIds(true);
  const std::string html = largeHtml();
  const std::string want = p.Sanitize(html);
  ASSERT_NE(want.find("id=\"user-part\""), std::string::npos);
  ASSERT_NE(want.find("target=\"_blank\""), std::string::npos);
  ASSERT_NE(want.find(std::string(1000, 't')), std::string::npos);

  std::string input = html;
  EXPECT_EQ(want, p.SanitizeReleasingInput(std::move(input)));
  EXPECT_TRUE(input.empty());

  // Small and blank inputs, which never reach a release point.
  for (const std::string small : {"<p>x</p><script>y", " \n\t", ""}) {
    input = small;
    EXPECT_EQ(p.Sanitize(small), p.SanitizeReleasingInput(std::move(input)))
        << small;
  }
}

TEST(InputRelease, ReleasesOnlyWholePagesWellBehindTheReader) {
  const size_t size = 3 * InputRelease::kStep;
  std::string buffer(size, 'x');
  InputRelease release(buffer);
  EXPECT_EQ(release.nextPosition(), InputRelease::kStep);

  const size_t position = 2 * InputRelease::kStep + 12345;
  release.release(position);
  EXPECT_EQ(release.nextPosition(), position + InputRelease::kStep);
  // Released pages read as zeros; bytes sharing a page with whatever lies
  // before the buffer are kept.
  const size_t cut = position - InputRelease::kMargin;
  if (reinterpret_cast<uintptr_t>(buffer.data()) % 4096 != 0) {
    EXPECT_EQ(buffer[0], 'x');
  }
  EXPECT_EQ(buffer[InputRelease::kStep], '\0');
  EXPECT_EQ(buffer[cut - 2 * 4096], '\0');
  for (size_t i = cut; i < size; ++i) {
    ASSERT_EQ(buffer[i], 'x') << i;
  }

  // A later step releases the pages it has passed since.
  release.release(size);
  EXPECT_EQ(buffer[size - InputRelease::kMargin - 2 * 4096], '\0');
  EXPECT_EQ(buffer[size - InputRelease::kMargin], 'x');
  EXPECT_EQ(buffer[size - 1], 'x');
}

}  // namespace
