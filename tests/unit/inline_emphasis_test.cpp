// Emphasis, strong emphasis, their triple form and strikethrough.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/markdown.h"
#include "markdown/parser.h"
#include "tests/unit/trace_case.h"
#include "tests/unit/trace_renderer.h"

namespace {

using markdown_test::trace;

constexpr int kDriver = 0x4df;

using markdown_test::expectTraces;

TEST(InlineEmphasis, RunLengthsChooseTheForm) {
  expectTraces({
      {"*foo*", kDriver, "[p:[em:foo]]"},
      {"_foo_", kDriver, "[p:[em:foo]]"},
      {"**foo**", kDriver, "[p:[strong:foo]]"},
      {"__foo__", kDriver, "[p:[strong:foo]]"},
      {"***foo***", kDriver, "[p:[strongem:foo]]"},
      // Triple runs closed by two, or by one, delimiters.
      {"***a** b*", kDriver, "[p:[em:[strong:a] b]]"},
      {"***a* b**", kDriver, "[p:[strong:[em:a] b]]"},
      // Four or more are peeled from the left one byte at a time.
      {"****foo****", kDriver, "[p:*[strongem:foo]*]"},
      // The delimiters must be the same byte.
      {"*foo_", kDriver, "[p:*foo_]"},
      {"**foo__", kDriver, "[p:**foo__]"},
  });
}

TEST(InlineEmphasis, SpacesAroundDelimiters) {
  expectTraces({
      {"x * foo*", kDriver, "[p:x * foo*]"},
      {"** foo**", kDriver, "[p:** foo**]"},
      {"*** foo***", kDriver, "[p:*** foo***]"},
      {"*foo *", kDriver, "[p:*foo *]"},
      {"**foo **", kDriver, "[p:**foo **]"},
      // A closer after a space is skipped and the search goes on.
      {"*a *b*", kDriver, "[p:[em:a *b]]"},
      // A doubled delimiter never closes a single emphasis.
      {"*a **b* c", kDriver, "[p:[em:a **b] c]"},
      // Texts too short to hold a closer.
      {"*", kDriver, "[p:*]"},
      {"*a", kDriver, "[p:*a]"},
      {"**a", kDriver, "[p:**a]"},
  });
}

TEST(InlineEmphasis, IntraWordEmphasisFollowsTheExtension) {
  expectTraces({
      {"snake_case_name", kDriver, "[p:snake_case_name]"},
      {"foo*bar*baz", kDriver, "[p:foo*bar*baz]"},
      {"foo*bar*", kDriver, "[p:foo[em:bar]]"},
      {"foo*bar*.", kDriver, "[p:foo[em:bar].]"},
      {"*a*b *c*", kDriver, "[p:[em:a*b *c]]"},
      // Double emphasis may end inside a word either way.
      {"**foo**bar", kDriver, "[p:[strong:foo]bar]"},
      {"foo*bar*baz", 0, "[p:foo[em:bar]baz]"},
      {"snake_case_name", 0, "[p:snake[em:case]name]"},
  });
}

TEST(InlineEmphasis, CloserSearchSkipsCodeAndBrackets) {
  expectTraces({
      // A delimiter inside a code span does not close.
      {"*a `b*` c*", kDriver, "[p:[em:a [codespan:b*] c]]"},
      // ...unless the backtick is never closed.
      {"*a `b* c", kDriver, "[p:[em:a `b] c]"},
      {"*a \\`b* c", kDriver, "[p:[em:a `b] c]"},
      // Link text followed by a destination is skipped as a whole.
      {"*a [b*] (c) (d) e*", kDriver, "[p:[em:a [a:c::b*] (d) e]]"},
      // A '(' part runs to the next '(', so here it never ends and the
      // delimiter inside the brackets closes.
      {"*a [b*](c) d*", kDriver, "[p:[em:a [b]](c) d*]"},
      {"*a [b] (x*(", kDriver, "[p:[em:a [b] (x](]"},
      // Brackets followed by nothing bracketed: the delimiter inside counts.
      {"*a [b*] c", kDriver, "[p:[em:a [b]] c]"},
      {"*a [b] c*", kDriver, "[p:[em:a [b] c]]"},
  });
}

TEST(InlineEmphasis, StrikethroughNeedsDoubledTildesAndTheExtension) {
  expectTraces({
      {"~~gone~~", kDriver, "[p:[del:gone]]"},
      {"~one~", kDriver, "[p:~one~]"},
      {"~~~x~~~", kDriver, "[p:~[del:x]~]"},
      {"~~ x~~", kDriver, "[p:~~ x~~]"},
      {"~~a ~~b~~", kDriver, "[p:[del:a ~~b]]"},
      {"~~gone~~", kDriver & ~markdown::ExtStrikethrough, "[p:~~gone~~]"},
      // Empty rendered content writes nothing but is consumed.
      {"~~` `~~x", kDriver, "[p:x]"},
  });
}

TEST(InlineEmphasis, ContentDeeperThanTheNestingLimitIsDropped) {
  struct NestedCase {
    const char* input;
    const char* expected;
  };
  const std::vector<NestedCase> cases = {
      {"*a*", "[em:]"},
      {"**a**", ""},
      {"***a***", ""},
      {"~~a~~", ""},
      {"x *a* y", "x [em:] y"},
  };
  for (const NestedCase& c : cases) {
    markdown_test::TraceRenderer r;
    markdown::parser p(&r, kDriver);
    // The pass itself runs at the last level; its emphasis content would
    // run one level deeper.
    p.nesting = p.maxNesting - 1;
    markdown::Buffer out;
    p.parseInline(out, c.input);
    EXPECT_EQ(out, c.expected) << c.input;
    EXPECT_EQ(p.nesting, p.maxNesting - 1);
  }
}

TEST(InlineEmphasis, UnmatchedOpenersStayText) {
  // Many openers without closers, long enough for the indexed search.
  std::string stars, unders, tildes;
  for (int i = 0; i < 200; ++i) {
    stars += "*a ";
    unders += "_a ";
    tildes += "~~a ";
  }
  stars.pop_back();
  unders.pop_back();
  tildes.pop_back();
  EXPECT_EQ(trace(stars, kDriver), "[p:" + stars + "]");
  EXPECT_EQ(trace(unders, kDriver), "[p:" + unders + "]");
  EXPECT_EQ(trace(tildes, kDriver), "[p:" + tildes + "]");
  // One closer at the very end closes the first opener; the others inside
  // stay text.
  EXPECT_EQ(trace(stars + "*", kDriver), "[p:[em:" + stars.substr(1) + "]]");
}

// Only a delimiter after the opener can close it: a text whose possible
// closers all stand before its openers, or after only some of them, keeps
// every opener that nothing closes as text.
TEST(InlineEmphasis, OnlyClosersAfterTheOpenerCount) {
  std::string openers;
  for (int i = 0; i < 200; ++i) openers += "**a ";
  expectTraces({
      {"*a* *b *c d*", kDriver, "[p:[em:a] [em:b *c d]]"},
      {"**a **b** c**", kDriver, "[p:[strong:a **b] c**]"},
      {"a** **b **c", kDriver, "[p:a** **b **c]"},
      {"a* *b *c", kDriver, "[p:a* *b *c]"},
      {"_a_ _b", kDriver, "[p:[em:a] _b]"},
      {"~~a~~ ~~b", kDriver, "[p:[del:a] ~~b]"},
      {openers + "b**", kDriver,
       "[p:[strong:" + openers.substr(2) + "b]]"},
  });
}

}  // namespace
