// Whole-engine throughput in the program's fixed configuration.
#include <benchmark/benchmark.h>

#include <string>

#include "quorbel_markdown/program_configuration.h"

namespace {

// The size is in bytes. Whole units are appended until it is reached, so the text may run over by
// less than one unit, which the reservation covers. An empty unit would never end the loop.
std::string repeat(std::string_view unit, size_t bytes) {
  std::string s;
  s.reserve(bytes + unit.size());
  while (s.size() < bytes) s.append(unit);
  return s;
}

void convert(benchmark::State& state, const std::string& doc) {
  for (auto _ : state) {
    std::string html = quorbel::programConfiguration().unsanitized(doc);
    benchmark::DoNotOptimize(html);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
}

void BM_Paragraphs(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the text is then built once.
  static const std::string doc = repeat(
      "A plain paragraph of prose with a few words, some \"quotes\" -- and "
      "dashes...\nIt goes on for a second line, as paragraphs do.\n\n",
      4 << 20);
  convert(state, doc);
}
BENCHMARK(BM_Paragraphs)->Unit(benchmark::kMillisecond);

void BM_TabbedLines(benchmark::State& state) {
  // The accented word is 5 bytes but 3 characters, so with stops every four columns the tab after
  // it is one space wide, where counting bytes would make it three.
  static const std::string doc =
      repeat("col\tcol\tcol\t\xC3\xA9t\xC3\xA9\tend\n", 4 << 20);
  convert(state, doc);
}
BENCHMARK(BM_TabbedLines)->Unit(benchmark::kMillisecond);

void BM_ReferenceDefinitions(benchmark::State& state) {
  static const std::string doc =
      repeat("[Some Id]: http://example.com/a/path \"A title\"\n", 4 << 20);
  convert(state, doc);
}
BENCHMARK(BM_ReferenceDefinitions)->Unit(benchmark::kMillisecond);

void BM_CarriageReturns(benchmark::State& state) {
  // Each 20-byte unit mixes one CRLF with two lone CRs, the second of which ends an empty line.
  static const std::string doc = repeat("line one\r\nline two\r\r", 4 << 20);
  convert(state, doc);
}
BENCHMARK(BM_CarriageReturns)->Unit(benchmark::kMillisecond);

}  // namespace
