// The indexed look-ahead must answer exactly as the direct scans do. Random
// texts over the bytes the handlers care about are checked question by
// question, and whole inline passes are rendered with the look-ahead of the
// text forced either way, and adaptive.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markdown/inline_scan.h"
#include "markdown/markdown.h"
#include "markdown/parser.h"
#include "tests/unit/trace_renderer.h"

namespace {

using markdown::inlineScan;
using markdown::scanMode;
using markdown::stopSet;

// Appends whole pieces until the drawn length is reached, so the text can overshoot: with a target
// of 5, a three-byte piece added at size 4 gives 7 bytes. A target of 0 gives the empty text.
std::string randomText(std::mt19937& rng, size_t maxLength) {
  // Backslash pieces of one, two and three bytes make runs of odd and even length before the other
  // bytes. The lone \xC3 makes malformed UTF-8, and \xE2\x84\xAA is the Kelvin sign, whose Unicode
  // lowercase is the one-byte k.
  static const std::vector<std::string> pieces = {
      "[", "]", "(", ")", "{", "}", "`", "``", "\\", " ", "  ", "\n", "'",
      "\"", "^", "^[", "<", ">", "*", "a", "B", "\t", "\xC3\xA9", "\xC3",
      "\xE2\x84\xAA", " \n", "\\\\", "\\\\\\"};
  std::uniform_int_distribution<size_t> length(0, maxLength);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::string text;
  const size_t target = length(rng);
  while (text.size() < target) text += pieces[piece(rng)];
  return text;
}

// Without the cast, a platform with signed char would see bytes from 0x80 up as negative and count
// them as ASCII.
bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

TEST(InlineScan, IndexedAnswersEqualDirectScans) {
  // The fixed seed repeats the same texts on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(20261215);
  for (int round = 0; round < 300; ++round) {
    const std::string text = randomText(rng, 120);
    const size_t n = text.size();
    inlineScan direct(text, scanMode::direct);
    inlineScan indexed(text, scanMode::indexed);
    // If both scans ended up in the same mode, the comparisons below would hold without testing
    // anything.
    ASSERT_FALSE(direct.indexed());
    ASSERT_TRUE(indexed.indexed());
    SCOPED_TRACE("text: " + text);
    // Runs to n inclusive, so the end of the text is asked about as well, and the empty text still
    // gets one round.
    for (size_t i = 0; i <= n; ++i) {
      for (unsigned char b : std::string("[]`(\n<>'\"")) {
        ASSERT_EQ(direct.next(b, i), indexed.next(b, i)) << i << b;
        if (i < n) {
          ASSERT_EQ(direct.prev(b, i), indexed.prev(b, i)) << i << b;
        }
      }
      ASSERT_EQ(direct.skipWhite(i), indexed.skipWhite(i)) << i;
      ASSERT_EQ(direct.skipSpacesAndLineFeeds(i),
                indexed.skipSpacesAndLineFeeds(i))
          << i;
      for (stopSet stops :
           {stopSet::destination, stopSet::title, stopSet::tagUrl}) {
        ASSERT_EQ(direct.scanUnescaped(stops, i),
                  indexed.scanUnescaped(stops, i))
            << i;
      }
      ASSERT_EQ(direct.closingBracket(i), indexed.closingBracket(i)) << i;
      // Asked at every position, hence also from the middle of a run of backticks.
      ASSERT_EQ(direct.backtickRun(i), indexed.backtickRun(i)) << i;
      for (size_t count = 1; count <= 4; ++count) {
        ASSERT_EQ(direct.backtickRunOfAtLeast(i, count),
                  indexed.backtickRunOfAtLeast(i, count))
            << i << " " << count;
      }
      // This question is put only where a closing bracket or a quote stands.
      if (i < n && std::string(")]}\"'").find(text[i]) != std::string::npos) {
        ASSERT_EQ(direct.closerHasOpener(i), indexed.closerHasOpener(i)) << i;
      }
      // Starts with the empty range and then grows by three bytes, which limits the work: with n =
      // 7 and i = 2, the ends tried are 2 and 5.
      for (size_t to = i; to <= n; to += 3) {
        ASSERT_EQ(direct.trimWhiteEnd(i, to), indexed.trimWhiteEnd(i, to))
            << i << " " << to;
        ASSERT_EQ(direct.hasCaretBracket(i, to),
                  indexed.hasCaretBracket(i, to))
            << i << " " << to;
        // Keys are compared only where the bytes just outside the range are ASCII or the text
        // ends, so that a range does not cut a well-formed multi-byte character in two. Position 0
        // is left out because the byte before it is read.
        if (i > 0 && isAscii(text[i - 1]) && (to == n || isAscii(text[to]))) {
          ASSERT_EQ(direct.collapsedKeyLength(i, to),
                    indexed.collapsedKeyLength(i, to))
              << i << " " << to;
        }
      }
    }
  }
}

// An inline text made of the constructs of every handler, or, every other
// time, mostly of emphasis delimiters, so that many walks meet.
std::string randomInline(std::mt19937& rng, const std::string& longId,
                         bool delimiters) {
  static const std::vector<std::string> every = {
      "*", "**", "***", "_", "__", "~~", "~", "`", "``", "[", "]", "(", ")",
      "![", "^[", "[^", "<", ">", "a", "b", " ", "  ", "\n", "\\", "&", ";",
      "&amp;", "\"", "'", "http://h", "x@y", "{", "}", ".", ",", "ab:",
      "<b>", "[a]", "(x)", "[b c]", "[n]", "\xC3\xA9", "\xE2\x84\xAA",
      "<a href=\"http://h/\">http://h/</a>"};
  static const std::vector<std::string> mostlyDelimiters = {
      "*", "**", "***", "_", "__", "~~", "a", "b", " ", " ", "`", "[",
      "]", "(", ".", "a*", "*a", "**a", "a**", "***a", "a***", "~~a", "a~~"};
  const std::vector<std::string>& pieces =
      delimiters ? mostlyDelimiters : every;
  std::uniform_int_distribution<size_t> count(1, 150);
  // The upper bound is inclusive and one past the last index; that extra value stands for a
  // reference to the long id. With the 23 delimiter pieces, 0 to 22 pick a piece and 23 picks the
  // reference.
  std::uniform_int_distribution<size_t> piece(0, pieces.size());
  std::string text;
  for (size_t k = count(rng); k > 0; --k) {
    size_t p = piece(rng);
    text += p == pieces.size() ? "[" + longId + "]" : pieces[p];
  }
  return text;
}

// The inline loop of parser::parseInline, with the look-ahead of the text
// itself in the given mode (nested texts get their own, adaptive).
std::string render(scanMode mode, int flags, const std::string& longId,
                   const std::string& text) {
  markdown_test::TraceRenderer r;
  markdown::parser p(&r, flags);
  // Definitions go straight into the parser's table, under the key made by referenceKey, because
  // only the inline loop runs here.
  auto define = [&](const std::string& id, markdown::reference ref) {
    p.refs.insert_or_assign(markdown::referenceKey(id), std::move(ref));
  };
  define("a", {"/a", "T", 0, false});
  define("b c", {"/b\\_c", "", 0, false});
  define("n", {"n", "note\n", 1, false});
  define(longId, {"/long", "", 0, false});

  markdown::Buffer out;
  inlineScan scan(text, mode);
  // The parser holds a pointer to a local object, so it is cleared again before the function
  // returns.
  p.scan = &scan;
  ++p.nesting;
  // Text before i has been dealt with; end runs ahead of it to the next byte that has a handler.
  size_t i = 0;
  size_t end = 0;
  while (i < text.size()) {
    while (end < text.size() &&
           p.inlineCallback[static_cast<unsigned char>(text[end])] == nullptr) {
      ++end;
    }
    // The run may be empty, as when two constructs touch, and the call is made all the same.
    r.NormalText(out, std::string_view(text).substr(i, end - i));
    if (end >= text.size()) break;
    i = end;
    size_t consumed = p.inlineCallback[static_cast<unsigned char>(text[i])](
        p, out, text, i);
    if (consumed == 0) {
      // A handler that returns 0 leaves its byte as text. Only end moves on, so the byte opens the
      // next plain run: if the star in "a*b" is declined at i = 1, the next run is "*b". Leaving
      // end at i would call the same handler forever.
      end = i + 1;
    } else {
      i += consumed;
      end = i;
    }
  }
  --p.nesting;
  p.scan = nullptr;
  return out;
}

TEST(InlineScan, IndexedInlinePassRendersAsTheDirectOne) {
  std::mt19937 rng(1215);
  const std::string longId(70, 'k');
  const int flagSets[] = {0x4df, 0x4df | markdown::ExtFootnotes, 0,
                          markdown::ExtStrikethrough | markdown::ExtAutolink};
  for (int round = 0; round < 3000; ++round) {
    // Odd rounds use the pieces that are mostly delimiters.
    const std::string text = randomInline(rng, longId, round % 2 == 1);
    for (int flags : flagSets) {
      // The direct rendering is the yardstick for both other modes, under each flag set.
      const std::string direct = render(scanMode::direct, flags, longId, text);
      ASSERT_EQ(render(scanMode::indexed, flags, longId, text), direct)
          << "flags " << flags << " text: " << text;
      ASSERT_EQ(render(scanMode::adaptive, flags, longId, text), direct)
          << "flags " << flags << " text: " << text;
    }
  }
}

}  // namespace
