// Throughput of the sanitizer with the user-generated-content policy, on
// HTML shaped like the Markdown engine's output.
#include <benchmark/benchmark.h>

#include <string>

#include "sanitizer/policies.h"

namespace {

// About `size` bytes of paragraphs, links, lists and tables.
std::string typicalHtml(size_t size) {
  // Built on the first call and reused. The last paragraph carries a javascript: address and an
  // onclick attribute, so the work of dropping markup is timed along with the ordinary links,
  // tables and entities.
  static const std::string block =
      "<h2 id=\"section\">A section &amp; its title</h2>\n\n"
      "<p>Some <em>emphasised</em> and <strong>strong</strong> text with a "
      "<a href=\"https://example.com/path/to/page?query=1&amp;b=2#frag\">"
      "link</a>, a <a href=\"/relative/link\" title=\"Relative link\">"
      "relative one</a> and <code>inline code</code>.<br />\n"
      "&ldquo;Quoted&rdquo; words &ndash; and an ellipsis&hellip; "
      "<img src=\"https://example.com/image.png\" alt=\"An image\" /></p>\n\n"
      "<ul>\n<li>First item with <a href=\"mailto:someone@example.com\">"
      "mail</a></li>\n<li>Second item</li>\n</ul>\n\n"
      "<table><thead>\n<tr>\n<th align=\"left\">Name</th>\n"
      "<th align=\"right\">Value</th>\n</tr>\n</thead>\n\n<tbody>\n"
      "<tr>\n<td align=\"left\">alpha</td>\n<td align=\"right\">1</td>\n"
      "</tr>\n<tr>\n<td align=\"left\">beta</td>\n"
      "<td align=\"right\">2</td>\n</tr>\n</tbody></table>\n\n"
      "<pre><code class=\"language-go\">if a &lt; b {\n\treturn\n}\n"
      "</code></pre>\n\n"
      "<p>A <a href=\"javascript:alert(1)\">bad link</a> and "
      "<span onclick=\"x()\">an attribute</span> to drop.</p>\n";
  std::string html;
  // Only whole blocks are appended, which keeps the tags balanced; the result can pass `size` by
  // less than one block, and the extra capacity holds that without a reallocation.
  html.reserve(size + block.size());
  while (html.size() < size) html += block;
  return html;
}

void BM_SanitizeTypical(benchmark::State& state) {
  const std::string html = typicalHtml(4 << 20);
  // Built before the loop, so its cost stays out of this figure; BM_BuildUGCPolicy measures it
  // alone.
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  for (auto _ : state) {
    std::string out = policy.SanitizeBytes(html);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_SanitizeTypical)->Unit(benchmark::kMillisecond);

// Nothing but links: the URL parse, serialise and marking path.
void BM_SanitizeLinks(benchmark::State& state) {
  std::string html;
  // The size is checked before each append, so the text ends on a whole link, at or just past 2
  // MiB. Growing it without a reservation does not affect the figure, as the timed loop starts
  // later.
  while (html.size() < (2 << 20)) {
    // The address has a scheme, host, path, query and fragment, with parentheses and a percent
    // escape in the path, so each of those parts is present in every link.
    html += "<a href=\"https://example.com/a/b(c)/%7Ed?q=1#f\" "
            "title=\"A title\">x</a> ";
  }
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  for (auto _ : state) {
    std::string out = policy.SanitizeBytes(html);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(html.size()));
}
BENCHMARK(BM_SanitizeLinks)->Unit(benchmark::kMillisecond);

// The driver builds the policy once per document.
void BM_BuildUGCPolicy(benchmark::State& state) {
  // The policy is local to the loop body, so each pass times its destruction as well as its
  // construction. No byte rate is set, since there is no input to measure against.
  for (auto _ : state) {
    sanitizer::Policy policy = sanitizer::UGCPolicy();
    benchmark::DoNotOptimize(policy);
  }
}
BENCHMARK(BM_BuildUGCPolicy)->Unit(benchmark::kMicrosecond);

}  // namespace
