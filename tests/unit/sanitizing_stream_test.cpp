// HTML handed to the sanitizer piece by piece gives the bytes of the whole
// handed over at once, wherever the pieces are cut.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "sanitizer/policies.h"
#include "sanitizer/sanitizing_stream.h"

namespace {

// Sanitizes `html` through a stream that is handed the bytes up to each
// of `cuts` in turn (each call gets what the last one left, and more).
std::string sanitizeCut(const sanitizer::Policy& policy, std::string_view html,
                        const std::vector<size_t>& cuts) {
  sanitizer::SanitizingStream stream(policy, html.size());
  size_t from = 0;
  for (const size_t cut : cuts) {
    from += stream.Take(html.substr(from, cut - from));
  }
  return stream.Finish(html.substr(from));
}

// Tokens that span a cut wait for the rest: markup and text of every kind,
// open to the end of the input or closed, and blank input, which comes back
// as it is only when all of it is blank.
const char* const kHtml[] = {
    "<p>One <em>two</em> three &amp; &ldquo;four&rdquo;</p>\n<br />x",
    "a\r\nb\rc &#x41; &notin; &notit; &amp",
    "<!-- a comment --> <!-- --!> <!--- open",
    "<!DOCTYPE html><?pi x?></ bogus><p>t</>",
    "<a href=\"http://x/?a=1&amp;b=>2\" title='q>'>l</a><a href=x>y</a",
    "<script>if (a </scrip) <!-- <script> </script> x</script>after",
    "<textarea>&lt;b&gt; </textarea <b>bold</b>",
    "<style>p{}</style><title>T &amp;</title><plaintext><b>all text",
    "<table><td>x<tr>y</table> <ul><li>1<li>2</ul>",
    " \t\n\xE3\x80\x80 ",
    " \n\xE3\x80\x80x",
    "\xE3\x80",
    "<",
    "</",
};

TEST(SanitizingStream, AnyCutGivesTheBytesOfTheWhole) {
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  for (const std::string_view html : kHtml) {
    const std::string want = policy.Sanitize(html);
    // Every single cut.
    for (size_t cut = 0; cut <= html.size(); ++cut) {
      EXPECT_EQ(want, sanitizeCut(policy, html, {cut})) << html << " cut at " << cut;
    }
    // A byte at a time.
    std::vector<size_t> everyByte;
    for (size_t cut = 1; cut <= html.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(want, sanitizeCut(policy, html, everyByte)) << html;
  }
}

TEST(SanitizingStream, WaitsOnlyForWhatMoreInputCouldChange) {
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  sanitizer::SanitizingStream stream(policy, 64);
  // The closed paragraph is used; the text that runs to the end waits.
  const std::string_view first = "<p>done</p>\nope";
  EXPECT_EQ(first.find("\nope"), stream.Take(first));
  // The text ends where markup opens; a comment left open waits however
  // much more comes, and is dropped at the end when it never closes.
  EXPECT_EQ(5u, stream.Take("\nopen<!-- never"));
  EXPECT_EQ(0u, stream.Take("<!-- never closed"));
  EXPECT_EQ(0u, stream.Take("<!-- never closed, still waiting for more"));
  EXPECT_EQ("<p>done</p>\nopen", stream.Finish("<!-- never closed, at all"));
}

}  // namespace
