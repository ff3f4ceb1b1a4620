// The fuzz targets' output checks must accept what the sanitizer writes and
// stop on anything unsafe: a check that cannot fail would make every
// fuzzing run look clean.
#include <gtest/gtest.h>

#include <string>

#include "fuzz/checks.h"

namespace {

// The scheme is read the way a browser reads an address, not as it is spelled, and is returned in
// lower case. An empty result means the address has no scheme and is relative.
TEST(FuzzChecks, BrowserScheme) {
  struct Case {
    std::string url;
    std::string scheme;
  };
  // The rows with an empty result each break the syntax of a scheme before the colon: "%" is not a
  // scheme character and is not decoded, "." and a digit cannot come first, and a slash ends the
  // search.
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

// There is no expectation in the loop because the checker returns nothing: a refused output ends
// the whole test program, so reaching the end is the success.
TEST(FuzzChecks, AcceptsTheSanitizersOutputForm) {
  // Between them the rows use the written escapes, empty attribute values, void elements closed
  // with a slash, and a link without an address, which needs no rel. Blank and empty output must
  // pass too.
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

// Each check ends the process, so every row runs in a child process whose stderr is searched for
// the message. Matching the message, not just the death, shows that the intended check stopped it.
TEST(FuzzChecksDeathTest, StopsOnUnsafeOrMalformedOutput) {
  struct Case {
    std::string html;
    std::string message;
  };
  // The row with "&#13;" depends on two steps: the escape is decoded to a carriage return, and the
  // scheme reader then drops it, which leaves "javascript". The data address is refused although
  // it stands in an image.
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

// The bound is inclusive. For 1000 input bytes it is 32,000 + 262,144 = 294,144: that size returns
// normally, and one byte more ends the program.
TEST(FuzzChecksDeathTest, OutputBoundIs32PerByteAnd256KiB) {
  EXPECT_EQ(fuzzcheck::programOutputBound(0), 256u * 1024);
  EXPECT_EQ(fuzzcheck::programOutputBound(1000), 32u * 1000 + 256 * 1024);
  fuzzcheck::checkProgramOutputSize(1000, fuzzcheck::programOutputBound(1000));
  EXPECT_DEATH(fuzzcheck::checkProgramOutputSize(1000, fuzzcheck::programOutputBound(1000) + 1),
               "output larger than 32 bytes per input byte");
}

// Options that widen the whitelist: the output may hold more, and each
// addition is held to what the options ask.
fuzzcheck::SiteMarkup everySiteOption() {
  fuzzcheck::SiteMarkup site;
  site.languageClass = true;
  site.newTab = true;
  // The order matters: the check accepts "ugc nofollow" and refuses "nofollow ugc".
  site.rel = {"ugc", "nofollow"};
  site.idPrefix = "user-content-";
  site.uniqueIds = true;
  // Listing "javascript" does not admit it; a row of the death test below relies on its being
  // refused even when a site asks for it.
  site.schemes = {"http", "https", "mailto", "tel", "javascript"};
  // Without a final slash, since the signature and the hex address follow as "/signature/hex".
  site.imageProxy = "https://camo.example";
  // Not HMAC: the check only compares what the site's function gives.
  site.proxySignature = [](std::string_view url) { return std::string(40, url.size() % 2 ? 'a' : 'b'); };
  return site;
}

// The proxy's address of `hex`, an http(s) address in hex, with its
// signature as everySiteOption signs it.
std::string proxied(const std::string& hex) {
  // Two hex digits make one byte, so half the length is the size of the address the site's
  // function sees. The odd and even letters must match that function: 20 digits are 10 bytes, an
  // even number, and give forty times 'b'.
  return "https://camo.example/" + std::string(40, hex.size() / 2 % 2 ? 'a' : 'b') + "/" + hex;
}

TEST(FuzzChecks, AcceptsWhatSiteOptionsAdd) {
  // Forty characters is the longest language name let through. A link to another host needs the
  // new-tab target and the two extra rel tokens, while in-site, in-page, tel and mailto links
  // carry just the site's own. Two spaces between the names in headers are accepted, and images
  // may be proxied or have a local path.
  const std::string outputs[] = {
      "<pre><code class=\"language-c++\">x</code></pre><code class=\"language-" + std::string(40, 'A') + "\"></code>",
      "<a href=\"https://x.org/\" rel=\"ugc nofollow noopener noreferrer\" target=\"_blank\">x</a>",
      "<a href=\"/page#a\" rel=\"ugc nofollow\">x</a><a href=\"#user-content-a\" rel=\"ugc nofollow\">y</a>",
      "<h1 id=\"user-content-a\">a</h1><sup id=\"user-content-fnref:1\">1</sup><td headers=\"user-content-a  "
      "user-content-b\">c</td>",
      "<a href=\"tel:123\" rel=\"ugc nofollow\">call</a><a href=\"mailto:a@b\" rel=\"ugc nofollow\">m</a>",
      "<img src=\"" + proxied("687474703a2f2f782f79") + "\"/><img src=\"/local.png\"/><img src=\"x/y.png\"/>",
  };
  for (const auto& html : outputs) fuzzcheck::checkSanitized(html, everySiteOption());  // aborts on failure
}

TEST(FuzzChecksDeathTest, StopsOnWhatSiteOptionsDoNotAllow) {
  // The rows hold references to these two objects, so both must be declared before the table and
  // outlive it.
  const fuzzcheck::SiteMarkup defaults;
  const fuzzcheck::SiteMarkup every = everySiteOption();
  struct Case {
    const fuzzcheck::SiteMarkup& site;
    std::string html;
    std::string message;
  };
  // Rows with defaults show that a markup is refused until its option is on; rows with every show
  // where the option stops. A backslash, or a space before two slashes, still leads a browser to
  // another host, so those images count as remote. The address of 19 digits is refused as hex
  // before its signature matters, and forty times 'c' has the right form but is not what the
  // site's function gives.
  const Case cases[] = {
      {defaults, "<code class=\"language-c\">x</code>", "attribute outside the whitelist"},
      {every, "<p class=\"language-c\">x</p>", "attribute outside the whitelist"},
      {every, "<code class=\"language-c x\">x</code>", "class other than a code language"},
      {every, "<code class=\"language-" + std::string(41, 'a') + "\">x</code>", "class other than a code language"},
      {defaults, "<a href=\"https://x/\" rel=\"nofollow\" target=\"_blank\">x</a>", "attribute outside the whitelist"},
      {every, "<a href=\"https://x/\" rel=\"ugc nofollow noopener noreferrer\" target=\"_self\">x</a>",
       "target other than _blank"},
      {every, "<a href=\"https://x/\" rel=\"ugc nofollow noopener noreferrer\">x</a>", "target=_blank missing"},
      {every, "<a href=\"/x\" rel=\"ugc nofollow\" target=\"_blank\">x</a>", "target=_blank missing"},
      {every, "<a href=\"https://x/\" rel=\"ugc nofollow\" target=\"_blank\">x</a>",
       "link without one of the site's rel tokens"},
      {every, "<a href=\"/x\" rel=\"nofollow ugc\">x</a>", "link rel other than the site's tokens"},
      {every, "<a href=\"/x\" rel=\"ugc nofollow sponsored\">x</a>", "link rel other than the site's tokens"},
      {every, "<a title=\"t\" target=\"_blank\">x</a>", "rel or target on a link without an address"},
      {every, "<h2 id=\"intro\">x</h2>", "id without the prefix"},
      {every, "<td headers=\"user-content-a b\">x</td>", "headers naming an id without the prefix"},
      {every, "<a href=\"#intro\" rel=\"ugc nofollow\">x</a>", "in-page link without the id prefix"},
      {every, "<h1 id=\"user-content-a\">a</h1><p id=\"user-content-a\">b</p>", "id written twice"},
      {defaults, "<a href=\"tel:1\" rel=\"nofollow\">x</a>", "unsafe URL scheme"},
      {every, "<a href=\"javascript:alert(1)\" rel=\"ugc nofollow\">x</a>", "unsafe URL scheme"},
      {every, "<img src=\"https://evil.example/x.png\"/>", "image fetched from a host without the proxy"},
      {every, "<img src=\"/\\evil.example/x.png\"/>", "image fetched from a host without the proxy"},
      {every, "<img src=\" //evil.example/x.png\"/>", "image fetched from a host without the proxy"},
      {every, "<img src=\"https://camo.example/abc/687474703a2f2f782f79\"/>", "proxied image without a SHA-1 signature"},
      {every, "<img src=\"" + proxied("687474703a2f2f782f7") + "\"/>", "proxied image address not in hex"},
      {every, "<img src=\"" + proxied("6a6176617363726970743a78") + "\"/>", "proxied image address neither http nor https"},
      {every, "<img src=\"https://camo.example/" + std::string(40, 'c') + "/687474703a2f2f782f79\"/>",
       "proxied image with a wrong signature"},
  };
  for (const auto& c : cases) {
    EXPECT_DEATH(fuzzcheck::checkSanitized(c.html, c.site), c.message) << c.html;
  }
}

}  // namespace
