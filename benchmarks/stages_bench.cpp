// Where the time of one post goes, in process: the real documents of
// benchmarks/gather-corpus converted one by one, with the default site
// options, by the engine alone (its plain HTML, unsanitized), by the one
// pass every entry point takes (the renderer writing the sanitizer's own
// form, the sanitizer reading only the author's HTML), and by the
// re-reading pipeline (the engine's plain HTML, then the sanitizer over all
// of it). Documents are split by whether the engine handed any raw HTML
// from the input to the renderer: only that is read twice in the one pass.
//
// The corpus directory is QM_CORPUS_DOCS, else build/corpus/docs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "markdown/html.h"
#include "markdown/markdown.h"
#include "markdown/renderer.h"
#include "quorbel_markdown/configuration.h"

namespace {

using markdown::Buffer;
using markdown::ContentCallback;
using std::string_view;

// Passes every call to the HTML renderer, counting those that carry raw
// HTML from the input.
class RawHtmlCounter : public markdown::Renderer {
 public:
  explicit RawHtmlCounter(int flags)
      : html_(markdown::NewHtmlRenderer(flags, "", "")) {}
  int rawHtml() const { return rawHtml_; }

  void BlockHtml(Buffer& o, string_view t) override {
    ++rawHtml_;
    html_->BlockHtml(o, t);
  }
  void RawHtmlTag(Buffer& o, string_view t) override {
    ++rawHtml_;
    html_->RawHtmlTag(o, t);
  }

  void AutoLink(Buffer& o, string_view l, int k) override { html_->AutoLink(o, l, k); }
  void BlockCode(Buffer& o, string_view t, string_view l) override { html_->BlockCode(o, t, l); }
  void BlockQuote(Buffer& o, string_view t) override { html_->BlockQuote(o, t); }
  void CodeSpan(Buffer& o, string_view t) override { html_->CodeSpan(o, t); }
  void DocumentFooter(Buffer& o) override { html_->DocumentFooter(o); }
  void DocumentHeader(Buffer& o) override { html_->DocumentHeader(o); }
  void DoubleEmphasis(Buffer& o, string_view t) override { html_->DoubleEmphasis(o, t); }
  void Emphasis(Buffer& o, string_view t) override { html_->Emphasis(o, t); }
  void Entity(Buffer& o, string_view e) override { html_->Entity(o, e); }
  void FootnoteItem(Buffer& o, string_view n, string_view t, int f) override { html_->FootnoteItem(o, n, t, f); }
  void FootnoteRef(Buffer& o, string_view r, int id) override { html_->FootnoteRef(o, r, id); }
  void Footnotes(Buffer& o, ContentCallback t) override { html_->Footnotes(o, t); }
  int GetFlags() const override { return html_->GetFlags(); }
  void HRule(Buffer& o) override { html_->HRule(o); }
  void Header(Buffer& o, ContentCallback t, int level, string_view id) override { html_->Header(o, t, level, id); }
  void Image(Buffer& o, string_view l, string_view t, string_view a) override { html_->Image(o, l, t, a); }
  void LineBreak(Buffer& o) override { html_->LineBreak(o); }
  void Link(Buffer& o, string_view l, string_view t, string_view c) override { html_->Link(o, l, t, c); }
  void List(Buffer& o, ContentCallback t, int f) override { html_->List(o, t, f); }
  void ListItem(Buffer& o, string_view t, int f) override { html_->ListItem(o, t, f); }
  void NormalText(Buffer& o, string_view t) override { html_->NormalText(o, t); }
  void Paragraph(Buffer& o, ContentCallback t) override { html_->Paragraph(o, t); }
  void StrikeThrough(Buffer& o, string_view t) override { html_->StrikeThrough(o, t); }
  void Table(Buffer& o, string_view h, string_view b, const std::vector<int>& c) override { html_->Table(o, h, b, c); }
  void TableCell(Buffer& o, string_view t, int a) override { html_->TableCell(o, t, a); }
  void TableHeaderCell(Buffer& o, string_view t, int a) override { html_->TableHeaderCell(o, t, a); }
  void TableRow(Buffer& o, string_view t) override { html_->TableRow(o, t); }
  void TitleBlock(Buffer& o, string_view t) override { html_->TitleBlock(o, t); }
  void TripleEmphasis(Buffer& o, string_view t) override { html_->TripleEmphasis(o, t); }

 private:
  std::unique_ptr<markdown::Renderer> html_;
  int rawHtml_ = 0;
};

// The default site options, as the pipeline uses them.
const quorbel::Configuration& defaults() {
  static const quorbel::Configuration* configuration =
      new quorbel::Configuration(quorbel::SiteOptions{});
  return *configuration;
}

enum Subset { kAll, kWithoutRawHtml, kWithRawHtml };

struct Corpus {
  std::vector<std::string> documents[3];  // by Subset
};

const Corpus& corpus() {
  static const Corpus loaded = [] {
    Corpus c;
    const char* dir = std::getenv("QM_CORPUS_DOCS");
    const std::filesystem::path docs =
        dir ? dir : QM_SOURCE_DIR "/build/corpus/docs";
    if (!std::filesystem::is_directory(docs)) return c;
    for (const auto& entry : std::filesystem::directory_iterator(docs)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text{std::istreambuf_iterator<char>(in), {}};
      RawHtmlCounter counter(defaults().rendererFlags());
      markdown::Markdown(text, &counter, defaults().extensions());
      c.documents[counter.rawHtml() > 0 ? kWithRawHtml : kWithoutRawHtml]
          .push_back(text);
      c.documents[kAll].push_back(std::move(text));
    }
    return c;
  }();
  return loaded;
}


enum Stages { kEngineAlone, kOnePass, kRereading };

// One iteration converts every document of the subset, one at a time.
template <Stages kStages>
void convertEach(benchmark::State& state) {
  const std::vector<std::string>& documents =
      corpus().documents[state.range(0)];
  if (documents.empty()) {
    state.SkipWithError("no documents: run benchmarks/gather-corpus");
    return;
  }
  const quorbel::Configuration& configuration = defaults();
  size_t bytes = 0;
  for (const std::string& d : documents) bytes += d.size();
  for (auto _ : state) {
    for (const std::string& d : documents) {
      std::string html = kStages == kEngineAlone ? configuration.unsanitized(d)
                         : kStages == kOnePass   ? configuration.render(d)
                                                 : configuration.renderByRereading(d);
      benchmark::DoNotOptimize(html);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["documents/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * documents.size()),
      benchmark::Counter::kIsRate);
}

void BM_EngineAlone(benchmark::State& state) { convertEach<kEngineAlone>(state); }
void BM_EngineOnePass(benchmark::State& state) { convertEach<kOnePass>(state); }
void BM_EngineRereading(benchmark::State& state) { convertEach<kRereading>(state); }

// Arg: 0 all documents, 1 those without raw HTML, 2 those with it.
BENCHMARK(BM_EngineAlone)->DenseRange(kAll, kWithRawHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineOnePass)->DenseRange(kAll, kWithRawHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRereading)->DenseRange(kAll, kWithRawHtml)->Unit(benchmark::kMillisecond);

}  // namespace
