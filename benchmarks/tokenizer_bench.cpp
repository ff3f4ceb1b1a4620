// Throughput of the sanitizer's HTML tokenizer: on HTML such as the Markdown
// engine writes, and on inputs built to make a careless tokenizer rescan.
#include <benchmark/benchmark.h>

#include <string>

#include "sanitizer/tokenizer.h"

namespace {

std::string typicalHtml(size_t size) {
  static const std::string kBlock =
      "<h2 id=\"toc_1\">Getting started</h2>\n\n"
      "<p>He said &ldquo;hi&rdquo; &ndash; see <em>this</em> and <strong>that"
      "</strong>,<br />\nthen follow <a href=\"https://example.com/docs?a=1&amp;b=2\""
      " title=\"Docs\">the guide</a> &hellip; 3 &lt; 4 &amp; 5 &gt; 2.</p>\n\n"
      "<ul>\n<li>one item with <code>x &lt; y</code></li>\n<li>another item"
      "</li>\n</ul>\n\n"
      "<pre><code class=\"language-c\">int main(void) {\n  return a &lt; b;\n}\n"
      "</code></pre>\n\n"
      "<blockquote>\n<p>Quoted text, with an image <img src=\"/a/b.png\" "
      "alt=\"pic\" /> inside.</p>\n</blockquote>\n\n"
      "<table><thead>\n<tr>\n<th align=\"left\">Name</th>\n<th>Value</th>\n"
      "</tr>\n</thead><tbody>\n<tr>\n<td align=\"left\">&copy; 2024</td>\n"
      "<td>&#8482;</td>\n</tr>\n</tbody></table>\n\n";
  std::string out;
  out.reserve(size + kBlock.size());
  while (out.size() < size) out += kBlock;
  return out;
}

std::string repeated(std::string_view prefix, std::string_view unit,
                     size_t size) {
  std::string out(prefix);
  while (out.size() < size) out += unit;
  return out;
}

void tokenize(benchmark::State& state, const std::string& input) {
  for (auto _ : state) {
    sanitizer::Tokenizer tokenizer(input);
    size_t tokens = 0;
    while (tokenizer.next() != sanitizer::TokenType::EndOfInput) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.size()));
}

void BM_TokenizeTypicalHtml(benchmark::State& state) {
  const std::string input = typicalHtml(static_cast<size_t>(state.range(0)));
  tokenize(state, input);
}
BENCHMARK(BM_TokenizeTypicalHtml)->Arg(4 << 20);

// Each of these holds one construct many times over; the MB/s figures at the
// two sizes should match, as work must grow linearly with the input.
void BM_TokenizeUnclosedTags(benchmark::State& state) {
  tokenize(state, repeated("", "<a b='", static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeUnclosedTags)->Arg(1 << 20)->Arg(4 << 20);

// One closed tag of bare one-letter attributes: every repetition is kept,
// so this measures the cost of an attribute record.
void BM_TokenizeManyAttributes(benchmark::State& state) {
  tokenize(state, repeated("<a", " b", static_cast<size_t>(state.range(0))) + ">");
}
BENCHMARK(BM_TokenizeManyAttributes)->Arg(1 << 20)->Arg(4 << 20);

void BM_TokenizeAmpersandNames(benchmark::State& state) {
  tokenize(state, repeated("", "&CounterClockwiseContourIntegralX",
                           static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeAmpersandNames)->Arg(1 << 20)->Arg(4 << 20);

void BM_TokenizeAlmostClosedTitle(benchmark::State& state) {
  tokenize(state, repeated("<title>", "</titl</title",
                           static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeAlmostClosedTitle)->Arg(1 << 20)->Arg(4 << 20);

void BM_TokenizeScriptEscapes(benchmark::State& state) {
  tokenize(state, repeated("<script>", "<!--<script>--><!--</scrip-",
                           static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeScriptEscapes)->Arg(1 << 20)->Arg(4 << 20);

void BM_TokenizeUnclosedComments(benchmark::State& state) {
  tokenize(state, repeated("<!--", "-!-<!--", static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeUnclosedComments)->Arg(1 << 20)->Arg(4 << 20);

void BM_TokenizeLessThanText(benchmark::State& state) {
  tokenize(state, repeated("", "a<1 & ", static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_TokenizeLessThanText)->Arg(1 << 20)->Arg(4 << 20);

}  // namespace
