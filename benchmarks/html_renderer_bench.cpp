// Plain-text output of the HTML renderer: escaping and typographic
// substitution over a few MB of prose, handed over in runs the size the
// inline grammar produces (text between trigger bytes).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "markdown/html_private.h"

namespace {

// Prose with the punctuation the typographic table reacts to.
const char kSentence[] =
    "He said \"it's done\" -- and we'll see... The 1/2 share (c) 2024 went "
    "to Tom & Jerry's <firm>; rock 'n' roll --- or not. ";

std::vector<std::string> proseRuns(size_t totalBytes) {
  std::vector<std::string> runs;
  size_t total = 0;
  while (total < totalBytes) {
    // Runs of varying length, as between emphasis and link triggers.
    for (size_t len : {40u, 120u, 300u, 1000u}) {
      std::string run;
      while (run.size() < len) run += kSentence;
      run.resize(len);
      total += run.size();
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

void runNormalText(benchmark::State& state, int flags) {
  const std::vector<std::string> runs = proseRuns(4 << 20);
  size_t bytes = 0;
  for (const std::string& run : runs) bytes += run.size();
  markdown::Html renderer(flags, "", "", {});
  markdown::Buffer out;
  out.reserve(bytes * 2);
  for (auto _ : state) {
    out.clear();
    for (const std::string& run : runs) renderer.NormalText(out, run);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_NormalTextSmartypants(benchmark::State& state) {
  runNormalText(state, 0x7800);
}
BENCHMARK(BM_NormalTextSmartypants)->Unit(benchmark::kMillisecond);

void BM_NormalTextEscapeOnly(benchmark::State& state) {
  runNormalText(state, 0x0800);
}
BENCHMARK(BM_NormalTextEscapeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
