// The first pass: line breaks, tabs, and definitions taken out of the text.
#include <gtest/gtest.h>

#include "markdown/links.h"
#include "markdown/parser.h"
#include "trace_renderer.h"

namespace {

using markdown::parser;
using markdown_test::TraceRenderer;

// One row of the two tables below. The texts are std::string rather than const char* because a row
// may hold a NUL byte: std::string("a\0b", 3) keeps all three bytes, where a plain literal would
// end at the first NUL.
struct FirstPassCase {
  const char* name;
  std::string input;
  int flags;
  std::string expected;
};

// Each row goes through the pass twice, once into a new string and once over its own input, and
// both must give the same text. The tab rows count columns, not bytes: in "a\tb" the tab stands at
// column 1 and becomes three spaces to reach column 4. The two-byte character before a tab also
// fills one column, so three spaces follow it too, while a three-byte character and "x" fill two
// and leave room for two spaces.
TEST(FirstPass, NormalisesLinesAndTabs) {
  const FirstPassCase cases[] = {
      {"empty input becomes one line feed", "", 0, "\n"},
      {"final line feed added", "a", 0, "a\n"},
      {"CRLF, CR and LF each end one line", "a\r\nb\rc\nd", 0, "a\nb\nc\nd\n"},
      {"LF then CR ends two lines", "a\n\rb", 0, "a\n\nb\n"},
      {"CR CR ends two lines", "a\r\rb", 0, "a\n\nb\n"},
      {"tab to the next stop of four", "a\tb", 0, "a   b\n"},
      {"leading tab is four spaces", "\tx", 0, "    x\n"},
      {"leading tabs in one run", "\t\tx\ty", 0, "        x   y\n"},
      {"only leading tabs, rest untouched", "\t\tx y", 0, "        x y\n"},
      {"tab on a stop adds a full stop", "abcd\te", 0, "abcd    e\n"},
      {"two-byte character is one column", "\xC3\xA9\tb", 0,
       "\xC3\xA9   b\n"},
      {"three-byte character is one column", "\xE2\x80\x94x\tb", 0,
       "\xE2\x80\x94x  b\n"},
      {"invalid byte is one column", "\xFF\xFE\tb", 0, "\xFF\xFE  b\n"},
      {"tab size eight", "a\tb", markdown::ExtTabSizeEight, "a       b\n"},
      {"leading tab size eight", "\tx", markdown::ExtTabSizeEight,
       "        x\n"},
      {"NUL bytes pass", std::string("a\0b", 3), 0, std::string("a\0b\n", 4)},
      {"link definition leaves an empty line", "a\n[x]: /u\nb\n", 0,
       "a\n\nb\n"},
      {"definition with CRLF leaves an empty line", "a\r\n[x]: /u\r\nb\r\n", 0,
       "a\n\nb\n"},
      {"footnote definition leaves nothing", "a\n[^n]: note\nb\n",
       markdown::ExtFootnotes, "a\nb\n"},
  };
  // The parser keeps the definitions it takes out in its refs, so every run gets a new one and no
  // row sees those of an earlier row.
  for (const auto& c : cases) {
    TraceRenderer r;
    parser p(&r, c.flags);
    EXPECT_EQ(c.expected, p.firstPass(c.input)) << c.name;
    TraceRenderer r2;
    parser inPlace(&r2, c.flags);
    std::string text = c.input;
    // This form overwrites its argument, hence the copy: the row is const and its input is also
    // the text the first run read.
    inPlace.firstPassInPlace(text);
    EXPECT_EQ(c.expected, text) << c.name << " (in place)";
  }
}

// Lines that need nothing are passed over in bulk; what the pass still sees
// of them is whether the line before a fence was empty, which decides the
// line feed it adds above a complete fenced block. A definition does not
// count as a line there, but the empty line a link definition leaves does.
TEST(FirstPass, LinesPassedOverKeepTheBlankLineBeforeAFence) {
  // Both extensions are on for every row: without fenced code no line feed would be added above a
  // fence, and without footnotes "[^n]:" would be read as a link definition, which leaves an empty
  // line instead of nothing.
  const int flags = markdown::ExtFencedCode | markdown::ExtFootnotes;
  // In "a\n[^n]: note\n```" the note vanishes, the line before the fence is then "a", and a line
  // feed is added. In "a\n[x]: /u\n```" the definition leaves an empty line, which already
  // separates the fence, so nothing is added. With two blank lines, a note and a link definition,
  // three line feeds remain: the two blank lines and the one the link definition leaves.
  const FirstPassCase cases[] = {
      {"blank line above the fence", "a\n\n```\nx\n```\n", flags,
       "a\n\n```\nx\n```\n"},
      {"text line above the fence", "a\nb\n```\nx\n```\n", flags,
       "a\nb\n\n```\nx\n```\n"},
      {"long text lines above the fence",
       "the first line of plain text\nthe second line of plain text\n"
       "```\nx\n```\n",
       flags,
       "the first line of plain text\nthe second line of plain text\n\n"
       "```\nx\n```\n"},
      {"indented fence", "p\n   ```\nx\n   ```\n", flags,
       "p\n\n   ```\nx\n   ```\n"},
      {"link definition above the fence", "a\n[x]: /u\n```\nc\n```\n", flags,
       "a\n\n```\nc\n```\n"},
      {"footnote after a text line", "a\n[^n]: note\n```\nc\n```\n", flags,
       "a\n\n```\nc\n```\n"},
      {"footnote after a blank line", "\n[^n]: note\n```\nc\n```\n", flags,
       "\n```\nc\n```\n"},
      {"footnote then link definition",
       "\n\n[^n]: note\n[x]: /u\n```\nc\n```\n", flags,
       "\n\n\n```\nc\n```\n"},
      {"brackets and backquotes inside lines", "a [b] `c`\n~d\n", flags,
       "a [b] `c`\n~d\n"},
      {"fence ending the input", "line one\n```\nc\n```", flags,
       "line one\n\n```\nc\n```\n"},
      {"late tab, indented definition, no final line feed",
       "the first line of plain text\n\nthe second [line] of `plain` text\n"
       "  [x]: /u\nlast line of plain text, with a tab\there",
       flags,
       "the first line of plain text\n\nthe second [line] of `plain` text\n"
       "\nlast line of plain text, with a tab here\n"},
      {"late carriage returns",
       "a line of plain text that is long\r\nand one more line of plain text\n"
       "~~~\ncode\n~~~",
       flags,
       "a line of plain text that is long\nand one more line of plain text\n"
       "\n~~~\ncode\n~~~\n"},
  };
  // Here the copying form alone is run; its agreement with the in-place form on fences is the
  // matter of InPlaceEqualsCopy.
  for (const auto& c : cases) {
    TraceRenderer r;
    parser p(&r, c.flags);
    EXPECT_EQ(c.expected, p.firstPass(c.input)) << c.name;
  }
}

// A document the pass leaves as it is is not copied: the text is the input.
TEST(FirstPass, UnchangedInputIsTheText) {
  // The returned view points either into the input or into storage, so both must outlive it. That
  // is why the inputs are named strings here and not temporaries.
  TraceRenderer r;
  parser p(&r, markdown::ExtFencedCode);
  const std::string unchanged = "a [b] `c`\n\n```\nx\n```\n";
  std::string storage;
  std::string_view text = p.firstPass(unchanged, storage);
  // Equal contents would not tell a copy from the original; the equal address does.
  EXPECT_EQ(text.data(), unchanged.data());
  EXPECT_EQ(text, unchanged);
  EXPECT_TRUE(storage.empty());
  // The fence follows a text line directly, so the pass must add a line feed and can no longer
  // hand back the input. The result is one byte longer and has to live in storage.
  const std::string changed = "a\n```\nx\n```\n";
  text = p.firstPass(changed, storage);
  EXPECT_EQ(text.data(), storage.data());
  EXPECT_EQ(text, "a\n\n```\nx\n```\n");
}

// Written over its own input, the text must come out as from a copy even
// where it outgrows the input read so far (tabs, a line feed before a fence,
// the final line feed) and where that surplus lasts to the end, is paid back
// by carriage returns and definitions, or outgrows the input as a whole.
TEST(FirstPass, InPlaceEqualsCopy) {
  // Long enough, and free of anything to change, that text written ahead of or behind its source
  // has to be moved over a long stretch after the special lines at the start.
  const std::string tail = "plain line\n" + std::string(300, 'x') + "\n";
  // The rows carry no expected text, since the copying form supplies it. How far the output runs
  // ahead differs: in "\t\ta\tb\n" the leading tabs add six bytes and the later tab two, and the
  // two CRLF endings after it give back two, which leaves six to the end. Forty tabs at size eight
  // become 320 spaces and a line feed, 321 bytes from 40.
  const struct {
    const char* name;
    std::string input;
    int flags;
  } cases[] = {
      {"tab at the start, then plain lines", "\tcode\n" + tail, 0},
      {"tabs then CRLF lines pay the surplus back",
       "\t\ta\tb\n" + std::string("c\r\n") + "d\r\n" + tail, 0},
      {"definition after tabs", "\t\tx\n[r]: /u 'T'\n" + tail + "\t", 0},
      {"fence right after text", "text\n```\ncode\t\n```\nafter\tx",
       markdown::ExtFencedCode},
      {"fence after CRLF text", "t\r\n~~~\r\n\tc\r\n~~~\r\n" + tail,
       markdown::ExtFencedCode},
      {"only tabs", std::string(40, '\t'), markdown::ExtTabSizeEight},
      {"tab-indented lines without end", "\ta\n\tb\n\tc", 0},
      {"footnote and tabs", "\tx\n[^n]: a\n\tb\n" + tail + "\ty",
       markdown::ExtFootnotes},
      {"tab after a multi-byte character", "\xC3\xA9\tb\r\n\t\xE2\x80\x94",
       0},
  };
  for (const auto& c : cases) {
    TraceRenderer r;
    // The copying form never writes to its input, which makes it the reference for the form that
    // does.
    parser copy(&r, c.flags);
    const std::string expected = copy.firstPass(c.input);
    TraceRenderer r2;
    parser inPlace(&r2, c.flags);
    std::string text = c.input;
    inPlace.firstPassInPlace(text);
    EXPECT_EQ(expected, text) << c.name;
    // Definitions are read from the same buffer that is being overwritten, so the number found is
    // compared as well as the text.
    EXPECT_EQ(copy.refs.size(), inPlace.refs.size()) << c.name;
  }
}

// One definition and what the pass makes of it. The key is the id as it is looked up, not as it
// was written: lower-cased, and with an invalid byte replaced by U+FFFD.
struct RefCase {
  const char* name;
  std::string input;
  int flags;
  const char* key;       // nullptr: no definition is stored
  const char* link;
  const char* title;
  const char* remaining;  // text left by the first pass
};

TEST(References, DefinitionForms) {
  // Where a line fails to be a definition, it must stay in the text unchanged; where it is one, a
  // line feed takes its place. A title runs to the last closer on its line, so quotes inside it
  // survive: "it's "x"" in double quotes gives it's "x". The closer need not match the opener, as
  // (T' shows.
  const RefCase cases[] = {
      {"plain", "[Foo]: /url\n", 0, "foo", "/url", "", "\n"},
      {"three spaces", "   [a]: /url\n", 0, "a", "/url", "", "\n"},
      {"four spaces is no definition", "    [a]: /url\n", 0, nullptr, "", "",
       "    [a]: /url\n"},
      {"angle brackets removed", "[a]: <x/y.html>\n", 0, "a", "x/y.html", "",
       "\n"},
      {"destination on next line", "[a]:\n  /url 'T'\n", 0, "a", "/url", "T",
       "\n"},
      {"double quotes", "[a]: /url \"T\"\n", 0, "a", "/url", "T", "\n"},
      {"single quotes", "[a]: /url 'T'\n", 0, "a", "/url", "T", "\n"},
      {"parentheses", "[a]: /url (T)\n", 0, "a", "/url", "T", "\n"},
      {"mixed closer", "[a]: /url (T'\n", 0, "a", "/url", "T", "\n"},
      {"title with inner quotes", "[a]: /u \"it's \"x\"\"\n", 0, "a", "/u",
       "it's \"x\"", "\n"},
      {"unclosed title on same line", "[a]: /url 'T\n", 0, nullptr, "", "",
       "[a]: /url 'T\n"},
      {"unclosed title on next line", "[a]: /url\n'T\n", 0, "a", "/url", "T",
       "\n'T\n"},
      {"title on next line", "[a]: /url\n  \"T\"\nafter\n", 0, "a", "/url",
       "T", "\nafter\n"},
      {"junk after destination", "[a]: /url junk\n", 0, nullptr, "", "",
       "[a]: /url junk\n"},
      {"colon at end of input", "[a]:", 0, nullptr, "", "", "[a]:\n"},
      {"no colon", "[a] /url\n", 0, nullptr, "", "", "[a] /url\n"},
      {"id across lines", "[a\nb]: /url\n", 0, nullptr, "", "",
       "[a\nb]: /url\n"},
      {"empty id", "[]: /url\n", 0, "", "/url", "", "\n"},
      {"caret without footnotes", "[^n]: text\n", 0, "^n", "text", "", "\n"},
      {"unicode key lower-cased", "[\xC3\x84" "B]: /u\n", 0,
       "\xC3\xA4" "b", "/u", "", "\n"},
      {"invalid byte in key", "[\xFF]: /u\n", 0, "\xEF\xBF\xBD", "/u", "",
       "\n"},
      {"destination at end of input", "[a]: /url", 0, "a", "/url", "", ""},
  };
  for (const auto& c : cases) {
    TraceRenderer r;
    parser p(&r, c.flags);
    // One call does both jobs: it returns the remaining text and fills p.refs, so the checks on
    // refs must come after it.
    std::string text = p.firstPass(c.input);
    if (c.key == nullptr) {
      EXPECT_TRUE(p.refs.empty()) << c.name;
    } else {
      ASSERT_EQ(1u, p.refs.size()) << c.name;
      auto it = p.refs.find(c.key);
      // An assertion that leaves the test, because the lines after it dereference the iterator.
      ASSERT_NE(it, p.refs.end()) << c.name;
      EXPECT_EQ(c.link, it->second.link) << c.name;
      EXPECT_EQ(c.title, it->second.title) << c.name;
      // Zero marks a link reference; a footnote in the same map has a number from one up.
      EXPECT_EQ(0, it->second.noteId) << c.name;
    }
    // An empty remaining text stands for a single line feed, because the pass ends its output with
    // one even when a definition without a final line feed was all there was.
    std::string remaining = c.remaining;
    if (remaining.empty()) remaining = "\n";
    EXPECT_EQ(remaining, text) << c.name;
  }
}

TEST(References, LaterDefinitionWins) {
  TraceRenderer r;
  parser p(&r, markdown::ExtFootnotes);
  // Four definitions, two keys: "Foo" and "FOO" both become "foo", and the footnote "^n" loses its
  // caret and meets the link "n".
  p.firstPass("[Foo]: /url\n[FOO]: /other\n[^n]: note\n[n]: /link\n");
  ASSERT_EQ(2u, p.refs.size());
  EXPECT_EQ("/other", p.refs.at("foo").link);
  // A footnote and a link reference with the same id share one key.
  EXPECT_EQ("/link", p.refs.at("n").link);
  // The zero shows that the link replaced the footnote's whole entry and not just its destination;
  // a leftover number would make it a footnote still.
  EXPECT_EQ(0, p.refs.at("n").noteId);
}

// Footnotes share the map and the type of link references: link holds the note's name, title its
// contents, and hasBlock tells whether indented lines continued it.
TEST(References, FootnoteDefinitions) {
  struct Case {
    const char* name;
    std::string input;
    int flags;
    const char* contents;
    bool hasBlock;
    const char* remaining;
  };
  // Continuation lines lose one indent, blank lines between them are kept, and the first line that
  // is not indented ends the note: "after" in the first row goes back to the text. With tab size
  // eight, four spaces are too few, so "    b" stays in the text with its spaces. Contents keep
  // their carriage returns, unlike the text around them.
  const Case cases[] = {
      {"block footnote", "[^n]: first\n    second\n\n    third\nafter",
       markdown::ExtFootnotes, "first\nsecond\n\nthird\n", true, "after\n"},
      {"one line", "[^n]: only line", markdown::ExtFootnotes, "only line\n",
       false, "\n"},
      {"tab continues", "[^n]: a\n\tb\n", markdown::ExtFootnotes, "a\nb\n",
       true, "\n"},
      {"tab size eight needs eight spaces", "[^n]: a\n    b\n",
       markdown::ExtFootnotes | markdown::ExtTabSizeEight, "a\n", false,
       "    b\n"},
      {"blank lines after are consumed", "[^n]: a\n\n\nb\n",
       markdown::ExtFootnotes, "a\n", false, "b\n"},
      {"keeps carriage returns", "[^n]: a\r\n    b\r\n",
       markdown::ExtFootnotes, "a\r\nb\r\n", true, "\n"},
  };
  for (const auto& c : cases) {
    TraceRenderer r;
    parser p(&r, c.flags);
    std::string text = p.firstPass(c.input);
    ASSERT_EQ(1u, p.refs.count("n")) << c.name;
    const auto& ref = p.refs.at("n");
    EXPECT_EQ("n", ref.link) << c.name;
    EXPECT_EQ(c.contents, ref.title) << c.name;
    // The parser is new for each row, so its first note has number one.
    EXPECT_EQ(1, ref.noteId) << c.name;
    EXPECT_EQ(c.hasBlock, ref.hasBlock) << c.name;
    EXPECT_EQ(c.remaining, text) << c.name;
  }
}

// Lookup ignores case but the name kept for output does not, so the key and link differ here.
TEST(References, FootnoteNameKeepsItsCase) {
  TraceRenderer r;
  parser p(&r, markdown::ExtFootnotes);
  p.firstPass("[^Note]: x\n");
  ASSERT_EQ(1u, p.refs.count("note"));
  EXPECT_EQ("Note", p.refs.at("note").link);
}

// A run of other characters becomes one dash, so "a.b..c" gives "a-b-c", and dashes at either end
// are dropped. The bytes of a non-ASCII letter count as such a run. Text with nothing else in it,
// like "!!!", still gives one dash, while the empty string stays empty.
TEST(Slugify, AnchorFragments) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Hello World!", "Hello-World"},
      {"\xC3\xBC" "ber", "ber"},
      {"a.b..c", "a-b-c"},
      {"!!!", "-"},
      {"-a-", "a"},
      {"Note 1!", "Note-1"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(want, markdown::slugify(in)) << in;
  }
}

// A null renderer is a permitted argument: the call must return an empty string and not
// dereference it, even when there is text to render.
TEST(Engine, NoRendererGivesEmptyOutput) {
  EXPECT_EQ("", markdown::Markdown("# text\n", nullptr, 0x4df));
}

TEST(Engine, DocumentOperationsFrameTheOutput) {
  TraceRenderer r;
  r.header = "<H>";
  r.footer = "<F>";
  EXPECT_EQ("<H><F>", markdown::Markdown("", &r, 0));
  // The renderer is used a second time on purpose: the output must hold one header and one footer
  // and nothing from the call before.
  EXPECT_EQ("<H>[p:a][p:b]<F>", markdown::Markdown("a\n\nb\n", &r, 0));
}

TEST(Engine, LineEndingsGiveTheSameOutput) {
  // The line-feed form is the reference, so the test holds whatever the trace looks like. In the
  // last form two carriage returns in a row must make the blank line that separates the
  // paragraphs.
  const std::string lf = markdown_test::trace("a\n\nb\nc\n", 0);
  EXPECT_EQ(lf, markdown_test::trace("a\r\n\r\nb\r\nc\r\n", 0));
  EXPECT_EQ(lf, markdown_test::trace("a\r\rb\rc\r", 0));
}

// The empty line a link definition leaves is what ends the paragraph; were the line removed
// altogether, "a" and "b" would join into one.
TEST(Engine, DefinitionSplitsParagraphs) {
  EXPECT_EQ("[p:a][p:b]", markdown_test::trace("a\n[x]: /u\nb\n", 0));
}

// Calling block directly skips the first pass, which otherwise supplies the line feed. Empty input
// is refused as well, having no last byte to be one. The anchors in the pattern require the
// message to be all that is written to stderr.
TEST(EngineDeathTest, BlockNeedsFinalLineFeed) {
  TraceRenderer r;
  markdown::parser p(&r, 0);
  markdown::Buffer out;
  EXPECT_DEATH(p.block(out, "abc"),
               "^block input is missing terminating newline\n$");
  EXPECT_DEATH(p.block(out, ""),
               "^block input is missing terminating newline\n$");
}

TEST(EngineDeathTest, NestingMustReturnToZero) {
  TraceRenderer r;
  markdown::parser p(&r, 0);
  // Set by hand to stand for an entry that was never left: rendering brings the count back to
  // where it started, one, and the check at the end of the pass demands zero.
  p.nesting = 1;
  EXPECT_DEATH(p.secondPass("a\n"), "^Nesting level did not end at zero\n$");
}

TEST(Engine, DepthLimitDropsContentSilently) {
  TraceRenderer r;
  markdown::parser p(&r, 0);
  markdown::Buffer out;
  // Sixteen is the deepest level that renders. Starting from 16, block would work at 17, so it
  // writes nothing; from 15 it works at 16 and still writes the paragraph.
  p.nesting = 16;
  p.block(out, "a\n");
  EXPECT_EQ("", out);
  p.nesting = 15;
  p.block(out, "a\n");
  // The paragraph is still rendered; its inline text would be at depth 17.
  EXPECT_EQ("[p:]", out);
  // The level must be restored even though the inline text was dropped, or later blocks would hit
  // the limit too early.
  EXPECT_EQ(15, p.nesting);
}

}  // namespace
