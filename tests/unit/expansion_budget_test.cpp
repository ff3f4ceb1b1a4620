// The budgets on repeated text: reference expansion, table padding and
// footnotes stop where their budget ends, read what is past it as if the
// construct were not there, and leave ordinary documents alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "markdown/expansion_budget.h"
#include "markdown/html.h"
#include "markdown/html_private.h"
#include "markdown/markdown.h"
#include "tests/unit/count_of.h"
#include "tests/unit/trace_renderer.h"

namespace {

using namespace markdown;

constexpr int kDriverFlags = 0x7800;
constexpr int kDriverExtensions = 0x4df;

std::string convert(const std::string& input, int extensions = kDriverExtensions,
                    int flags = kDriverFlags) {
  auto renderer = NewHtmlRenderer(flags, "", "");
  return Markdown(input, renderer.get(), extensions);
}

using test_text::count;

std::string repeat(const std::string& s, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += s;
  return out;
}

TEST(Budget, TakesWhatIsLeftAndNoMore) {
  budget b(10);
  EXPECT_TRUE(b.take(4));
  EXPECT_TRUE(b.take(6));
  EXPECT_EQ(b.left(), 0u);
  EXPECT_TRUE(b.take(0));
  EXPECT_FALSE(b.take(1));
  b.refund(3);
  EXPECT_FALSE(b.take(4));
  EXPECT_EQ(b.left(), 3u);  // a refused take spends nothing
  EXPECT_TRUE(b.take(3));
}

TEST(Budget, ReferenceCostCountsEachByteAtItsWorstOutput) {
  struct Case {
    std::string link, title;
    size_t cost;
  };
  const Case cases[] = {
      {"", "", 0},
      {"/a-b_c.d~e/f9", "", 13},     // unreserved bytes stay one byte
      {"", "Title", 5},
      {"", "a b", 1 + 5 + 1},        // a space may not stay a space
      {"?&\"'<>", "", 6 * 5},
      {"\xC3\xA9", "", 2 * 5},       // each byte of a UTF-8 sequence
      {std::string("\0", 1), "", 9},  // U+FFFD, percent-escaped
      {"ab", "cd", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(referenceCost(c.link, c.title), c.cost) << c.link << " " << c.title;
  }
}

TEST(Budget, SizedFromTheInput) {
  const expansionBudgets small(1000);
  EXPECT_EQ(small.references.left(), kReferenceBudgetFloor);
  EXPECT_EQ(small.paddedCells.left(), kPaddedCellsFloor);
  EXPECT_EQ(small.footnotes.left(), kFootnoteBudgetFloor);
  const size_t n = 10'000'000;
  const expansionBudgets large(n);
  EXPECT_EQ(large.references.left(), n);
  EXPECT_EQ(large.paddedCells.left(), n / kInputBytesPerPaddedCell);
  EXPECT_EQ(large.footnotes.left(), kFootnoteBudgetPerInputByte * n);
}

// A definition whose every use costs exactly `cost`: "/" and letters count
// one each.
std::string definition(size_t cost) {
  return "[a]: /" + std::string(cost - 1, 'x') + "\n\n";
}

TEST(ReferenceBudget, UsesUpToTheBudgetExpandAndTheNextStaysText) {
  const size_t cost = 10'000;
  const size_t allowed = kReferenceBudgetFloor / cost;
  for (const std::string use : {"[a]", "![a]", "[a][]", "[t][a]"}) {
    // A comma keeps "[a] [a]" from reading as one link with an explicit id.
    const std::string html =
        convert(definition(cost) + repeat(use + ", ", allowed + 2) + "\n");
    const std::string tag = use[0] == '!' ? "<img src=\"/x" : "<a href=\"/x";
    EXPECT_EQ(count(html, tag), allowed) << use;
    // The uses past the budget are read as undefined references.
    EXPECT_NE(html.find(use + ", " + use + ",</p>"), std::string::npos) << use;
  }
}

TEST(ReferenceBudget, GrowsWithTheInput) {
  // Past the floor the budget is the input's size.
  const size_t cost = 5'000;
  const std::string filler = std::string(300'000, 'w') + "\n\n";
  const std::string head = definition(cost) + filler;
  const size_t uses = 100;
  const std::string doc = head + repeat("[a], ", uses) + "\n";
  ASSERT_GT(doc.size(), kReferenceBudgetFloor);
  EXPECT_EQ(count(convert(doc), "<a href=\"/x"),
            std::min(uses, doc.size() / cost));
}

TEST(ReferenceBudget, RefusedReferencesCostNothing) {
  // A destination that is empty once unescaped makes no link; what its use
  // paid comes back, so later uses still get the whole budget.
  const size_t cost = 25'000;
  const size_t allowed = kReferenceBudgetFloor / cost;
  const std::string doc = "[e]: \\ '" + std::string(cost - 5, 't') + "'\n" +
                          definition(cost) + repeat("[x][e], ![e], ", 10) +
                          repeat("[a], ", allowed) + "\n";
  const std::string html = convert(doc);
  EXPECT_EQ(count(html, "<a href=\"/x"), allowed);
  EXPECT_EQ(count(html, "title="), 0u);
}

TEST(ReferenceBudget, LinksInsideLinkTextSeeWhatIsLeft) {
  // The outer link pays before its text is rendered: with room for exactly
  // one use, the outer link expands and the inner one stays text.
  const std::string doc = definition(kReferenceBudgetFloor) + "[x [a] y][a]\n";
  const std::string html = convert(doc);
  EXPECT_EQ(count(html, "<a href=\"/x"), 1u);
  EXPECT_NE(html.find(">x [a] y</a>"), std::string::npos);
}

TEST(ReferenceBudget, InlineLinksAreNotCounted) {
  const std::string dest = "/" + std::string(50'000, 'x');
  const std::string doc = definition(kReferenceBudgetFloor) +
                          repeat("[i](" + dest + "), ", 5) + "[a]\n";
  EXPECT_EQ(count(convert(doc), "<a href=\"/x"), 6u);
}

std::string wideTable(size_t columns, size_t shortRows) {
  return "|" + repeat("h|", columns) + "\n|" + repeat("---|", columns) + "\n" +
         repeat("|\n", shortRows);
}

TEST(PaddingBudget, ShortRowsArePaddedUntilTheBudgetAndThenTheTableEnds) {
  // Each row of one cell under 257 columns needs 256 empty cells.
  const size_t perRow = 256;
  const size_t rows = kPaddedCellsFloor / perRow;
  const std::string atBudget = convert(wideTable(perRow + 1, rows));
  EXPECT_EQ(count(atBudget, "<tr>"), rows + 1);
  EXPECT_EQ(count(atBudget, "<td></td>"), rows * (perRow + 1));
  EXPECT_EQ(atBudget.find("<p>"), std::string::npos);

  const std::string past = convert(wideTable(perRow + 1, rows + 3));
  EXPECT_EQ(count(past, "<tr>"), rows + 1);
  // The rows past the budget are read as other blocks: one paragraph.
  EXPECT_NE(past.find("</table>\n\n<p>|<br />\n|<br />\n|</p>\n"),
            std::string::npos);
}

TEST(PaddingBudget, FullRowsCostNothing) {
  const std::string doc = "|" + repeat("h|", 100) + "\n|" + repeat("---|", 100) +
                          "\n" + repeat("|" + repeat("c|", 100) + "\n", 100);
  EXPECT_EQ(count(convert(doc), "<td>c</td>"), 100u * 100u);
}

TEST(PaddingBudget, IsSharedByTheTablesOfADocument) {
  // Tables of 9 columns with one short row each: 8 empty cells per table.
  const std::string table =
      "|a|b|c|d|e|f|g|h|i|\n|---|---|---|---|---|---|---|---|---|\n|\n\n";
  const size_t tables = kPaddedCellsFloor / 8 + 5;
  const std::string doc = repeat(table, tables);
  ASSERT_LT(doc.size() / kInputBytesPerPaddedCell, kPaddedCellsFloor);
  const std::string html = convert(doc);
  // The last five tables keep their header; their short row is a paragraph.
  EXPECT_EQ(count(html, "<table>"), tables);
  EXPECT_EQ(count(html, "<td></td>"), 9 * (kPaddedCellsFloor / 8));
  EXPECT_EQ(count(html, "<p>|</p>"), 5u);
}

TEST(FootnoteBudget, ANoteCitedFromTheListIsNotListedAgain) {
  // A note that cites itself, or two that cite each other, would otherwise
  // fill the list until the budget ran out.
  const std::string self = convert("[^a]\n\n[^a]: see [^a]\n", ExtFootnotes, 0);
  EXPECT_EQ(count(self, "<li id=\"fn:a\">"), 1u);
  EXPECT_EQ(count(self, "<sup class=\"footnote-ref\""), 2u);
  const std::string mutual = convert(
      "[^a]\n\n[^a]: see [^b]\n[^b]: see [^a]\n", ExtFootnotes, 0);
  EXPECT_EQ(count(mutual, "<li id=\"fn:a\">"), 1u);
  EXPECT_EQ(count(mutual, "<li id=\"fn:b\">"), 1u);
  // References in the text still list the note each time.
  const std::string twice = convert("[^a] [^a]\n\n[^a]: x\n", ExtFootnotes, 0);
  EXPECT_EQ(count(twice, "<li id=\"fn:a\">"), 2u);
}

TEST(FootnoteBudget, EachReferenceRendersTheNoteUntilTheBudget) {
  const std::string contents(9'999, 'x');
  const std::string doc = "[^a]: " + contents + "\n\n" + repeat("[^a] ", 20) + "\n";
  const size_t cost = footnoteCost("a", contents + "\n");
  const size_t allowed =
      std::max(kFootnoteBudgetPerInputByte * doc.size(), kFootnoteBudgetFloor) / cost;
  ASSERT_LT(allowed, 20u);
  const std::string html = convert(doc, ExtFootnotes, 0);
  EXPECT_EQ(count(html, "<li id=\"fn:a\">"), allowed);
  EXPECT_EQ(count(html, "<sup class=\"footnote-ref\""), allowed);
  EXPECT_EQ(count(html, "[^a]"), 20 - allowed);
}

TEST(FootnoteBudget, ReferenceNamesAreCounted) {
  // With footnotes on, "[^x][a]" writes the slug of the definition's
  // destination, twice.
  const std::string doc = "[a]: /" + std::string(20'000, 'y') + "\n\n" +
                          repeat("[^x][a] ", 5) + "\n";
  const std::string html = convert(doc, ExtFootnotes, 0);
  EXPECT_EQ(count(html, "id=\"fnref:y"), kFootnoteBudgetFloor /
                                             footnoteCost("/" + std::string(20'000, 'y'), ""));
}

// Counts the runs of plain text, a measure of the parser's work.
class countingRenderer : public markdown_test::TraceRenderer {
 public:
  void NormalText(Buffer& out, std::string_view text) override {
    ++calls;
    TraceRenderer::NormalText(out, text);
  }
  size_t calls = 0;
};

std::string nestedEmptyLinks(int depth) {
  std::string s = "^[x]";
  for (int i = 0; i < depth; ++i) s = "[a " + s + " b]()";
  return s + "\n";
}

TEST(FootnoteBudget, NestedRefusedLinksDoNotDoubleTheWork) {
  // A link without a destination is refused after its text was rendered for
  // the inline footnotes in it, and then its text is read again: nested,
  // every level would double the work. Small nestings keep their notes.
  EXPECT_EQ(count(convert(nestedEmptyLinks(3), ExtFootnotes, 0),
                  "<li id=\"fn:x\">"),
            8u);
  auto work = [](int depth) {
    countingRenderer r;
    Markdown(repeat(nestedEmptyLinks(depth), 4), &r, ExtFootnotes);
    return r.calls;
  };
  // Five more levels would be 32 times the work if each level doubled it.
  EXPECT_LT(work(15), 4 * work(10));
}

TEST(HeaderIdBudget, ChainsOfClashingIdsGetANumberedId) {
  Html r(0, "", "", {});
  std::string id = "a";
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(r.ensureUniqueHeaderID(id), id);
    id += "-1";
  }
  // The walk from "a" down the chain would take 40 steps: the id gets the
  // first free numbered suffix instead, after a bounded walk.
  const std::string first = r.ensureUniqueHeaderID("a");
  const std::string second = r.ensureUniqueHeaderID("a");
  EXPECT_NE(first, second);
  EXPECT_LT(first.size(), 1 + 2 * 20u);
  EXPECT_EQ(r.headerIDs.count(first), 1u);
  EXPECT_EQ(r.headerIDs.count(second), 1u);
}

TEST(HeaderIdBudget, FallbackSkipsIdsAlreadyTaken) {
  Html r(0, "", "", {});
  std::string id = "a";
  for (int i = 0; i < 40; ++i) {
    r.ensureUniqueHeaderID(id);
    id += "-1";
  }
  const std::string first = r.ensureUniqueHeaderID("a");
  // Take the next few numbered ids the fallback would try from the same
  // place, then ask again: it steps over them.
  const std::string base = first.substr(0, first.rfind('-'));
  const int used = std::stoi(first.substr(first.rfind('-') + 1));
  for (int k = used + 1; k <= used + 3; ++k) {
    EXPECT_EQ(r.ensureUniqueHeaderID(base + "-" + std::to_string(k)),
              base + "-" + std::to_string(k));
  }
  EXPECT_EQ(r.ensureUniqueHeaderID("a"), base + "-" + std::to_string(used + 4));
}

}  // namespace
