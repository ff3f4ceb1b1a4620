// Inline parsing of one long paragraph, for prose and for shapes that make a
// handler look far ahead at every trigger (openers that never close). Each
// shape is measured at two sizes: linear time shows as equal bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "markdown/markdown.h"
#include "tests/unit/trace_renderer.h"

namespace {

constexpr int kDriver = 0x4df;

std::string repeat(const std::string& unit, size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  return text;
}

// `tail` is added once, after the repeats, for shapes that need a single ending; its bytes count
// in the reported rate.
void convert(benchmark::State& state, const std::string& unit,
             const std::string& tail = "") {
  const std::string input = repeat(unit, state.range(0)) + tail;
  for (auto _ : state) {
    markdown_test::TraceRenderer r;
    benchmark::DoNotOptimize(markdown::Markdown(input, &r, kDriver));
  }
  state.SetBytesProcessed(state.iterations() * input.size());
}

void Prose(benchmark::State& s) {
  convert(s,
          "Some *emphasis*, a `code span`, a [link](http://h/x \"t\") and "
          "http://h/bare.url; then **strong** text, ~~gone~~, <b>tag</b> "
          "&amp; an image ![alt](i.png) with a [reference][r].\n");
}
// Each star after the first has a space before it and a letter after it, so it can open emphasis
// but not close it.
void UnclosedStars(benchmark::State& s) { convert(s, "*a "); }
void UnclosedUnderscores(benchmark::State& s) { convert(s, "_a "); }
void UnclosedTildes(benchmark::State& s) { convert(s, "~~a "); }
// A search for the closing star has to step over finished code spans on its way.
void StarsAroundCodeSpans(benchmark::State& s) { convert(s, "*a `b` "); }
void UnclosedBrackets(benchmark::State& s) { convert(s, "[a "); }
void NestedBrackets(benchmark::State& s) {
  // Half the size goes to openers and half to closers: 51200 gives 25600 of each, and the
  // definition adds 10 bytes. The one-byte unit is what makes open.size() the exact depth.
  const std::string open = repeat("[", s.range(0) / 2);
  const std::string input = open + std::string(open.size(), ']') +
                            "\n\n[r]: /r\n";
  for (auto _ : s) {
    markdown_test::TraceRenderer r;
    benchmark::DoNotOptimize(markdown::Markdown(input, &r, kDriver));
  }
  s.SetBytesProcessed(s.iterations() * input.size());
}
// The literal is two backslashes and a bracket: the first backslash escapes the second, so the
// bracket stays live. With only one, the bracket itself would be escaped.
void BracketsSharingOneClose(benchmark::State& s) { convert(s, "\\\\[", "]()"); }
void UnclosedDestinations(benchmark::State& s) { convert(s, "[a](x "); }
// One unbroken run of backticks; the a ends it, and no second run follows to close it.
void BacktickRun(benchmark::State& s) { convert(s, "`", "a"); }
void UnclosedAngles(benchmark::State& s) { convert(s, "<a "); }
void UnclosedAngleUrls(benchmark::State& s) { convert(s, "<ab:"); }
void UnsafeBareUrls(benchmark::State& s) { convert(s, "http:// "); }
void BareUrlsEndingInParens(benchmark::State& s) { convert(s, "http://h) "); }

// The sizes are 51200 and 204800 bytes, a factor of 4, so quadratic work would show about a
// quarter of the rate at the larger one.
constexpr int64_t kSmall = 50 << 10;
constexpr int64_t kLarge = 200 << 10;

}  // namespace

BENCHMARK(Prose)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(UnclosedStars)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(UnclosedUnderscores)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(UnclosedTildes)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(StarsAroundCodeSpans)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(UnclosedBrackets)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(NestedBrackets)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BracketsSharingOneClose)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(UnclosedDestinations)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BacktickRun)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(UnclosedAngles)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(UnclosedAngleUrls)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(UnsafeBareUrls)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(BareUrlsEndingInParens)->Arg(kSmall)->Arg(kLarge);
