// The fuzz targets' output checks must accept what the sanitizer writes and
// stop on anything unsafe: a check that cannot fail would make every
// fuzzing run look clean.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/checks.h"

namespace {

TEST(FuzzChecks, BrowserScheme) {
  struct Case {
    std::string url;
    std::string scheme;
  };
  const Case cases[] = {
      {"http://example.com/", "http"},
      {"JavaScript:alert(1)", "javascript"},
      {" \x01javascript:alert(1)", "javascript"},  // C0 controls and spaces trimmed
      {"java\tscr\nipt\r:alert(1)", "javascript"},  // tab and line breaks dropped
      {"java%0Ascript:alert(1)", ""},
      {"./javascript:alert(1)", ""},
      {"1javascript:alert(1)", ""},
      {"/a:b", ""},
      {"a+b.c-d:x", "a+b.c-d"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fuzzcheck::browserScheme(c.url), c.scheme) << c.url;
}

TEST(FuzzChecks, AcceptsTheSanitizersOutputForm) {
  const std::string outputs[] = {
      "<p>He said \xE2\x80\x9Chi\xE2\x80\x9D<br/>\nand &#34;x&#34; &#39; &amp; &lt; &gt;&#13;</p>\n",
      "<p><a href=\"http://example.com/a?b=1&amp;c#d\" rel=\"nofollow\">x</a> <img src=\"x.png\" alt=\"a b\"/></p>",
      "<table>\n<thead>\n<tr>\n<th align=\"center\">a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td nowrap=\"\">b</td>\n"
      "</tr>\n</tbody>\n</table>\n<hr/><ol type=\"1\"><li value=\"2\">x</li></ol>",
      "<details open=\"\"><summary>s</summary></details><blockquote cite=\"/q\">q</blockquote>"
      "<a title=\"x\">y</a><a href=\"mailto:a@b\" rel=\"nofollow\">m</a>",
      " \n\t ",
      "",
  };
  for (const auto& html : outputs) fuzzcheck::checkSanitizedForm(html);  // aborts on failure
}

TEST(FuzzChecksDeathTest, StopsOnUnsafeOrMalformedOutput) {
  struct Case {
    std::string html;
    std::string message;
  };
  const Case cases[] = {
      {"<a href=\"javascript:alert(1)\" rel=\"nofollow\">x</a>", "unsafe URL scheme"},
      {"<a href=\"java&#13;script:alert(1)\" rel=\"nofollow\">x</a>", "unsafe URL scheme"},
      {"<img src=\"data:image/png;base64,AA==\"/>", "unsafe URL scheme"},
      {"<a href=\"http://x\">x</a>", "link without rel nofollow"},
      {"<img src=\"x\" onerror=\"alert(1)\"/>", "attribute outside the whitelist"},
      {"<p class=\"x\">y</p>", "attribute outside the whitelist"},
      {"<script>alert(1)</script>", "element outside the whitelist"},
      {"<svg>", "element outside the whitelist"},
      {"a \"quote\"", "unescaped markup character in text"},
      {"a & b", "ampersand that starts none of the written escapes"},
      {"<p title='x'>y</p>", "malformed attribute"},
      {"<!-- c -->", "tag without a lower-case name"},
      {"<P>x</P>", "tag without a lower-case name"},
      {"<p>x</p", "malformed end tag"},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(fuzzcheck::checkSanitizedForm(c.html), c.message) << c.html;
  }
}

TEST(FuzzChecksDeathTest, OutputBoundIs32PerByteAnd256KiB) {
  EXPECT_EQ(fuzzcheck::programOutputBound(0), 256u * 1024);
  EXPECT_EQ(fuzzcheck::programOutputBound(1000), 32u * 1000 + 256 * 1024);
  fuzzcheck::checkProgramOutputSize(1000, fuzzcheck::programOutputBound(1000));
  EXPECT_DEATH(fuzzcheck::checkProgramOutputSize(1000, fuzzcheck::programOutputBound(1000) + 1),
               "output larger than 32 bytes per input byte");
}

}  // namespace
