// A property the program must hold for any document: its output, read again
// as HTML, holds only whitelisted elements and attributes and only http,
// https, mailto or relative URLs. Documents are assembled at random (fixed
// seed) from hostile pieces of Markdown and HTML; the checks are those of the
// fuzz targets, which abort naming the broken property.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "quorbel_markdown/safe_html.h"

namespace {

const std::vector<std::string>& pieces() {
  static const std::vector<std::string> p = {
      "[x](javascript:alert(1))", "[x](JaVaScRiPt:alert(1) \"t\")",
      "![i](javascript:alert(1))", "<javascript:alert(1)>",
      "[r]: javascript:alert(1)\n", "[r]", "[x][r]", "![x][r]",
      "[x](java\tscript:alert(1))", "[x](&#106;avascript:alert(1))",
      "[x](javascript&#58;alert(1))", "[x](javascript%3Aalert(1))",
      "[x](vbscript:msgbox(1))", "[x](data:text/html;base64,PHNjcmlwdD4=)",
      "<a href=\"javascript:alert(1)\">a</a>", "<a href=javascript:alert(1)>",
      "<a href=\"jav&#x09;ascript:alert(1)\">", "<a href=\" javascript:x\">",
      "<a href=\"&#0;javascript:x\">", "<a href=\"java&#13;script:x\">",
      "<img src=x onerror=alert(1)>", "<img src=\"javascript:x\" alt=\"a\">",
      "<svg onload=alert(1)>", "<math><mi xlink:href=\"javascript:x\">",
      "<script>alert(1)</script>", "<style>*{}</style>", "<iframe src=x>",
      "<object data=x>", "<embed src=x>", "<template><img></template>",
      "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">",
      "<!-- <img src=x onerror=alert(1)> -->", "<!-->", "--!>", "<!DOCTYPE x>",
      "<div style=\"x:expression(alert(1))\" class=c>", "<p onclick=x>p</p>",
      "<blockquote cite=\"javascript:x\">q</blockquote>",
      "<q cite=\"vbscript:x\">q</q>", "<area href=\"javascript:x\">",
      "<form action=javascript:x><button formaction=javascript:x>",
      "<base href=javascript:x>", "<meta http-equiv=refresh content=0>",
      "<details open ontoggle=alert(1)>", "<a href=\"http://ok/\" rel=x>",
      "<a title='\"><script>x</script>' href=/y>", "<textarea><script>",
      "<title><img src=x onerror=1></title>", "<xmp><img onerror=1></xmp>",
      "<plaintext>", "http://ok.example/path?x=1&y=2", "mailto:someone@x",
      "*", "**", "_", "`", "``", "[", "]", "(", ")", "<", ">", "&", "\"",
      "'", "\\", "!", "^", ":", "\n", "\n\n", "    ", "> ", "* ", "1. ",
      "# ", "---\n", "```\n", "| a | b |\n|---|---|\n", "\t", "\r",
      "&amp;", "&quot;", "&#34;", "&lt;script&gt;", "\xC3\xA9", "\xFF",
      std::string("\0", 1), "<a href=\"h&#116;tp://x\">", "<img src=//x>",
      "<a href=\"/\\x\">", "<a href=\"\\\\x\">", "<a href=\"?q\">",
  };
  return p;
}

TEST(OutputSafety, RandomHostileDocuments) {
  std::mt19937 rng(20261215);
  const auto& p = pieces();
  std::uniform_int_distribution<size_t> pick(0, p.size() - 1);
  std::uniform_int_distribution<int> length(1, 40);
  for (int doc = 0; doc < 3000; ++doc) {
    std::string input;
    for (int k = length(rng); k > 0; --k) input += p[pick(rng)];
    fuzzcheck::checkSanitized(quorbel::RenderSafeHtml(input));
  }
}

}  // namespace
