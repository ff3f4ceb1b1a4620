// Block grammar on shapes a user can write that a literal reading would make
// quadratic: deep quotes, long lists, many unclosed fences, HTML openers and
// comments, and headers chained on one line. Each runs at several sizes; the
// time per byte should stay flat as the size grows.
#include <benchmark/benchmark.h>

#include <string>

#include "markdown/markdown.h"
#include "tests/unit/trace_renderer.h"

namespace {

// Base mask for every case here; two cases OR one more flag into it, so a change to it moves all
// the figures together.
constexpr int kDriverExtensions = 0x4df;

// `times` counts copies, not bytes, and must not be negative: the cast to size_t would turn it
// into a huge reservation.
std::string repeat(std::string_view piece, int64_t times) {
  std::string s;
  s.reserve(piece.size() * static_cast<size_t>(times));
  for (int64_t k = 0; k < times; ++k) s.append(piece);
  return s;
}

// The caller builds the input, so that work stays outside the timed loop. A new renderer for each
// pass keeps the state of one conversion out of the next.
void run(benchmark::State& state, const std::string& input, int extensions) {
  for (auto _ : state) {
    markdown_test::TraceRenderer renderer;
    std::string out = markdown::Markdown(input, &renderer, extensions);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(input.size()));
}

void BM_QuoteMarkersOnOneLine(benchmark::State& state) {
  run(state, std::string(static_cast<size_t>(state.range(0)), '>') + " x\n",
      kDriverExtensions);
}

void BM_QuoteMarkersOnManyLines(benchmark::State& state) {
  run(state, repeat(">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>> x\n", state.range(0)),
      kDriverExtensions);
}

void BM_LongList(benchmark::State& state) {
  run(state, repeat("* item\n  * nested\n", state.range(0)), kDriverExtensions);
}

void BM_LooseNestedList(benchmark::State& state) {
  run(state, repeat("1. item\n\n    text\n    * sub\n", state.range(0)),
      kDriverExtensions);
}

// A closing fence carries no info string, so the a and b after the backticks keep each of these
// lines an opener, and a search for its end can run to the end of the input.
void BM_UnclosedFences(benchmark::State& state) {
  run(state, repeat("```a\n\n````b\ntext\n", state.range(0)),
      kDriverExtensions);
}

// The x keeps the closing tag from standing alone on its line, so a parser that wants it alone has
// to look further.
void BM_UnclosedHtmlOpeners(benchmark::State& state) {
  run(state, repeat("<div>\n</div>x\n\n", state.range(0)), kDriverExtensions);
}

void BM_UnclosedHtmlOpenersLaxParagraph(benchmark::State& state) {
  run(state, "text\n" + repeat("<div>\n<!-- x\n", state.range(0)),
      kDriverExtensions | markdown::ExtLaxHtmlBlocks);
}

void BM_UnclosedComments(benchmark::State& state) {
  run(state, repeat("<!-- c\n\n", state.range(0)), kDriverExtensions);
}

// The newline comes once, after all the copies: 65536 copies of 9 bytes make a single line of
// 589824 bytes.
void BM_HeadersWithIdsOnOneLine(benchmark::State& state) {
  run(state, repeat("# h {#id}", state.range(0)) + "\n",
      kDriverExtensions | markdown::ExtHeaderIds);
}

void BM_MixedDocument(benchmark::State& state) {
  run(state,
      repeat("# Title\n\nSome *text* with `code`.\n\n> quoted\n> lines\n\n"
             "* one\n* two\n\n```c\nint x;\n```\n\na | b\n--- | ---\n1 | 2\n\n",
             state.range(0)),
      kDriverExtensions);
}

}  // namespace

// Sizes grow eightfold, so quadratic work would take about 64 times as long at each step and cut
// bytes per second to an eighth.
BENCHMARK(BM_QuoteMarkersOnOneLine)->Arg(1 << 14)->Arg(1 << 17)->Arg(1 << 20);
BENCHMARK(BM_QuoteMarkersOnManyLines)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_LongList)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_LooseNestedList)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_UnclosedFences)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_UnclosedHtmlOpeners)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_UnclosedHtmlOpenersLaxParagraph)
    ->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_UnclosedComments)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
BENCHMARK(BM_HeadersWithIdsOnOneLine)->Arg(1 << 10)->Arg(1 << 13)->Arg(1 << 16);
// Fewer copies than above because the unit is 106 bytes long: 8192 copies come to 868352 bytes.
BENCHMARK(BM_MixedDocument)->Arg(1 << 6)->Arg(1 << 10)->Arg(1 << 13);
