// Typographic substitution: the tables chosen by the flags, the quote
// decision, and every callback, mostly through the renderer's text output
// (which escapes the run before the table sees it).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "markdown/html_private.h"
#include "markdown/smartypants.h"

namespace {

using markdown::Buffer;
using markdown::smartypantsData;

// With this set the tables below expect curly double quotes, an en dash for two hyphens and raised
// and lowered digits for a fraction such as 10/20. Tests of other variants build their flags from
// the named constants instead.
constexpr int kDriverFlags = 0x7800;
constexpr int kSmartypants = markdown::RenderSmartypants;
constexpr int kFractions = markdown::RenderSmartyFractions;
constexpr int kLatexDashes = markdown::RenderSmartyLatexDashes;
constexpr int kAngledQuotes = markdown::RenderSmartyAngledQuotes;

struct Case {
  std::string in, want;
};

// One renderer serves the whole table, so a row would also fail if an earlier NormalText call left
// state behind that changed its quotes. The failure message carries the input and the flags
// because the loop gives every row the same source line.
void expectText(int flags, const std::vector<Case>& cases) {
  markdown::Html r(flags, "", "", {});
  for (const Case& c : cases) {
    // NormalText appends to the buffer, so each row needs its own.
    Buffer out;
    r.NormalText(out, c.in);
    EXPECT_EQ(out, c.want) << "input «" << c.in << "» flags " << flags;
  }
}

// Builds the expected table by hand for each of the eight combinations of the three optional flags
// and compares it slot by slot with the one the library returns.
TEST(SmartypantsTable, SlotsFollowTheFlags) {
  // Value 1 stands for fractions, 2 for LaTeX dashes and 4 for angled quotes; bits 5, for example,
  // asks for fractions and angled quotes with default dashes.
  for (int bits = 0; bits < 8; ++bits) {
    const int flags = kSmartypants | ((bits & 1) ? kFractions : 0) |
                      ((bits & 2) ? kLatexDashes : 0) |
                      ((bits & 4) ? kAngledQuotes : 0);
    const markdown::smartypantsRenderer& table = markdown::smartypants(flags);
    // Value initialisation leaves all slots null, so any byte not assigned below must also have no
    // callback in the real table.
    markdown::smartypantsRenderer want{};
    want['"'] = (bits & 4) ? markdown::smartAngledDoubleQuote
                           : markdown::smartDoubleQuote;
    // The ampersand slot changes with the quote style too, because a double quote in escaped text
    // arrives as the entity that begins with an ampersand.
    want['&'] =
        (bits & 4) ? markdown::smartAmpAngledQuote : markdown::smartAmp;
    want['\''] = markdown::smartSingleQuote;
    want['('] = markdown::smartParens;
    want['-'] = (bits & 2) ? markdown::smartDashLatex : markdown::smartDash;
    want['.'] = markdown::smartPeriod;
    // Generic fractions may start with any digit but 0. The fixed ones are 1/2, 1/4 and 3/4, so
    // only 1 and 3 need a callback.
    if (bits & 1) {
      for (int d = '1'; d <= '9'; ++d) want[d] = markdown::smartNumberGeneric;
    } else {
      want['1'] = want['3'] = markdown::smartNumber;
    }
    want['<'] = markdown::smartLeftAngle;
    want['`'] = markdown::smartBacktick;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 0; c < 256; ++c) {
      EXPECT_EQ(table[c], want[c]) << "byte " << c << " flags " << flags;
      // The text walk skips every byte outside the trigger set.
      if (table[c] != nullptr) {
        // The check runs one way only: a trigger byte without a callback is fine. The digit 2 is
        // one, needed for generic fractions but null in the tables with fixed fractions.
        EXPECT_TRUE(markdown::smartypantsTriggers::contains(
            static_cast<unsigned char>(c)))
            << "byte " << c << " flags " << flags;
      }
    }
    // Built once: asking again gives the same table.
    EXPECT_EQ(&table, &markdown::smartypants(flags | 0x1ff));
  }
}

TEST(SmartypantsQuotes, DecisionTable) {
  // Neighbours: none, space, punctuation, other. Entries: the quote written
  // when the state starts closed / open ('l' or 'r').
  const unsigned char neighbours[4] = {0, ' ', ',', 'a'};
  // Indexed by the byte before, the byte after and the starting state. A space before and a letter
  // after is want[1][3], "ll", which opens whatever the state was. Only the "lr" cells, where both
  // neighbours are of the same kind and not "other", consult the state and so toggle it.
  const char* want[4][4] = {
      {"lr", "rr", "rr", "ll"},
      {"ll", "lr", "ll", "ll"},
      {"rr", "rr", "lr", "ll"},
      {"rr", "rr", "rr", "rr"},
  };
  for (int before = 0; before < 4; ++before) {
    for (int after = 0; after < 4; ++after) {
      for (int open = 0; open < 2; ++open) {
        // The state is both input and output: the helper reads it for the toggling cells and must
        // leave it true exactly when it wrote a left quote.
        bool state = open == 1;
        Buffer out;
        EXPECT_TRUE(markdown::smartQuoteHelper(
            out, neighbours[before], neighbours[after], 's', &state));
        const char side = want[before][after][open];
        // The std::string comes first so that adding the char side concatenates; a literal plus a
        // char would be pointer arithmetic.
        EXPECT_EQ(out, std::string("&") + side + "squo;")
            << before << "," << after << "," << open;
        EXPECT_EQ(state, side == 'l');
      }
    }
  }
  // Bytes of 0x80 and above and control bytes count as "other".
  bool state = false;
  // The first call has a space before and "other" after, so it opens and sets the state. The
  // second has "other" before and nothing after, so it closes, and its 'a' selects the angled
  // form.
  Buffer out;
  markdown::smartQuoteHelper(out, ' ', 0xC3, 'd', &state);
  markdown::smartQuoteHelper(out, 0x01, 0, 'a', &state);
  EXPECT_EQ(out, "&ldquo;&raquo;");
}

TEST(SmartypantsText, DriverConfiguration) {
  // Hyphens are taken from the left in the longest group: five give an em dash for three and an en
  // dash for two, while four leave one hyphen over. A fraction needs a boundary on both sides, so
  // 1/2/3, a1/2 and 1/2a stay as typed. The bytes E2 81 84 are the fraction slash, accepted like
  // '/'; that literal is split before the 2 because a hex escape would swallow the digit.
  expectText(kDriverFlags, {
      {"\"Hi\"", "&ldquo;Hi&rdquo;"},
      {"'Hi'", "&lsquo;Hi&rsquo;"},
      {"''Hi''", "&ldquo;Hi&rdquo;"},
      {"it's", "it&rsquo;s"},
      {"don't", "don&rsquo;t"},
      {"you're", "you&rsquo;re"},
      {"we'll", "we&rsquo;ll"},
      {"I've", "I&rsquo;ve"},
      {"I'D", "I&rsquo;D"},
      {"I'm.", "I&rsquo;m."},
      {"'sup", "&lsquo;sup"},
      {"rock 'n' roll", "rock &lsquo;n&rsquo; roll"},
      {"a ' b ' c", "a &lsquo; b &rsquo; c"},
      {"\"", "&ldquo;"},
      {"'", "&lsquo;"},
      {"He said \"hi\" -- see ", "He said &ldquo;hi&rdquo; &ndash; see "},
      {"a -- b", "a &ndash; b"},
      {"a --- b", "a &mdash; b"},
      {"a - b", "a - b"},
      {"a-b", "a-b"},
      {"----", "&mdash;-"},
      {"-----", "&mdash;&ndash;"},
      {"Wait...", "Wait&hellip;"},
      {". . .", "&hellip;"},
      {"..", ".."},
      {"....", "&hellip;."},
      {"(c)", "&copy;"},
      {"(C)", "&copy;"},
      {"(r)", "&reg;"},
      {"(TM)", "&trade;"},
      {"(tm", "(tm"},
      {"(x)", "(x)"},
      {"((c))", "(&copy;)"},
      {"1/2", "<sup>1</sup>&frasl;<sub>2</sub>"},
      {"10/20 of", "<sup>10</sup>&frasl;<sub>20</sub> of"},
      {"x 3/4.", "x <sup>3</sup>&frasl;<sub>4</sub>."},
      {"1/2/3", "1/2/3"},
      {"a1/2", "a1/2"},
      {"1/2a", "1/2a"},
      {"1/", "1/"},
      {"1/x", "1/x"},
      {"2014", "2014"},
      {"1\xE2\x81\x84" "2", "<sup>1</sup>&frasl;<sub>2</sub>"},
      {"1\xE2\x81\x84", "1\xE2\x81\x84"},
      {"(1/2)", "(<sup>1</sup>&frasl;<sub>2</sub>)"},
      {"\"1/2\"", "&ldquo;<sup>1</sup>&frasl;<sub>2</sub>&rdquo;"},
      {"AT&T", "AT&amp;T"},
      {"a <b> c", "a &lt;b&gt; c"},
      {"``hi''", "&ldquo;hi&rdquo;"},
      {"a ` b", "a ` b"},
      {"caf\xc3\xa9's", "caf\xc3\xa9&rsquo;s"},
  });
}

TEST(SmartypantsText, QuoteStateIsFreshForEveryRun) {
  markdown::Html r(kDriverFlags, "", "", {});
  Buffer out;
  // A lone quote has no neighbour on either side, so only the state decides its direction. Had the
  // first call's open state survived, the second quote would come out as a closing one.
  r.NormalText(out, "\"");
  r.NormalText(out, "\"");
  EXPECT_EQ(out, "&ldquo;&ldquo;");
}

TEST(SmartypantsText, FixedFractions) {
  // Ordinal endings are tied to the fraction: "th" may follow 1/4 and "ths" may follow 3/4, but
  // 3/4th is left alone. In 11/2 the second 1 follows a digit, so no fraction starts there.
  expectText(kSmartypants | kLatexDashes, {
      {"1/2", "&frac12;"},
      {"1/4", "&frac14;"},
      {"3/4", "&frac34;"},
      {"1/4th", "&frac14;th"},
      {"1/4TH", "&frac14;TH"},
      {"3/4ths", "&frac34;ths"},
      {"3/4th", "3/4th"},
      {"x 1/2.", "x &frac12;."},
      {"2/3", "2/3"},
      {"1/2/3", "1/2/3"},
      {"a1/2", "a1/2"},
      {"1/2a", "1/2a"},
      {"11/2", "11/2"},
      {"1/", "1/"},
  });
}

TEST(SmartypantsText, DefaultDashes) {
  // Here two hyphens make an em dash, and a single one makes an en dash only between non-word
  // neighbours. In "--- x" the first two become the em dash and the third, with a hyphen before
  // and a space after, the en dash. In "---" the third ends the run and stays.
  expectText(kSmartypants | kFractions, {
      {"a -- b", "a &mdash; b"},
      {"a - b", "a &ndash; b"},
      {"a-b", "a-b"},
      {"-", "-"},
      {"(-)", "(&ndash;)"},
      {"---", "&mdash;-"},
      {"--- x", "&mdash;&ndash; x"},
  });
}

TEST(SmartypantsText, AngledQuotes) {
  // The angled flag reaches only the double quote character; double quotes typed as two backticks
  // or two apostrophes stay curly.
  expectText(kDriverFlags | kAngledQuotes, {
      {"\"Hi\"", "&laquo;Hi&raquo;"},
      {"'Hi'", "&lsquo;Hi&rsquo;"},
      {"``Hi''", "&ldquo;Hi&rdquo;"},
  });
}

// Callbacks that the renderer's escaped text never reaches, called directly.
TEST(SmartypantsCallbacks, UnescapedTriggers) {
  struct DirectCase {
    markdown::smartCallback callback;
    unsigned char previousChar;
    std::string text;
    std::string want;
    // Counts the bytes taken after the trigger byte itself. The six-byte quote entity therefore
    // gives 5, and 0 means that only the trigger was used up.
    size_t consumed;
  };
  // A previousChar of 0 means the start of the run. Where no pattern fits, the callback must still
  // write its trigger: a 1 after a slash cannot start a fraction, so it comes out as a plain 1.
  const std::vector<DirectCase> cases = {
      {markdown::smartDoubleQuote, 0, "\"Hi", "&ldquo;", 0},
      {markdown::smartDoubleQuote, 'i', "\"", "&rdquo;", 0},
      {markdown::smartAngledDoubleQuote, ' ', "\"x", "&laquo;", 0},
      {markdown::smartLeftAngle, 0, "<b x='1'>rest>", "<b x='1'>", 8},
      {markdown::smartLeftAngle, 0, "<b", "<b", 1},
      {markdown::smartLeftAngle, 0, "<", "<", 0},
      {markdown::smartAmp, 'a', "&#0;x", "", 3},
      {markdown::smartAmp, 'a', "&quot", "&", 0},
      {markdown::smartAmpAngledQuote, 0, "&quot;x", "&laquo;", 5},
      {markdown::smartBacktick, 0, "`", "`", 0},
      {markdown::smartBacktick, 'a', "``", "&rdquo;", 1},
      {markdown::smartParens, 0, "(c", "(", 0},
      {markdown::smartPeriod, 0, ". .", ".", 0},
      {markdown::smartNumberGeneric, '/', "1/2", "1", 0},
      {markdown::smartNumberGeneric, 0, "12", "1", 0},
      {markdown::smartNumber, '/', "1/2", "1", 0},
  };
  for (const DirectCase& c : cases) {
    smartypantsData smrt;
    Buffer out;
    EXPECT_EQ(c.callback(out, smrt, c.previousChar, c.text), c.consumed)
        << c.text;
    EXPECT_EQ(out, c.want) << c.text;
  }
}

// smartypantsKeeps may say true only where every table writes the text as
// escaping alone does: checked against the pass itself for every text of
// up to five bytes over the bytes the callbacks and escaping look at, and it
// does say true for ordinary prose with triggers in it.
TEST(SmartypantsKeeps, TrueOnlyWhereThePassChangesNothing) {
  // The length 18 counts each escape as one byte. Texts of one to five bytes over it number 18 +
  // 324 + 5832 + 104976 + 1889568, about two million.
  static constexpr std::string_view kAlphabet("a1(-. `c/\xE2t)3\"'&><", 18);
  std::vector<std::unique_ptr<markdown::Html>> renderers;
  // The eight renderers are built once, ahead of the loop over the texts, and cover each
  // combination of the optional flags.
  for (int bits = 0; bits < 8; ++bits) {
    renderers.push_back(std::make_unique<markdown::Html>(
        kSmartypants | ((bits & 1) ? kFractions : 0) |
            ((bits & 2) ? kLatexDashes : 0) | ((bits & 4) ? kAngledQuotes : 0),
        "", "", markdown::HtmlRendererParameters{}));
  }
  size_t kept = 0;
  std::string text;
  std::vector<size_t> digits;
  for (size_t length = 1; length <= 5; ++length) {
    digits.assign(length, 0);
    for (;;) {
      text.clear();
      for (const size_t d : digits) text.push_back(kAlphabet[d]);
      // Texts for which the answer is false are skipped, since false is permitted even when
      // nothing would change.
      if (markdown::smartypantsKeeps(text)) {
        ++kept;
        Buffer escaped;
        markdown::attrEscape(escaped, text);
        for (const auto& r : renderers) {
          Buffer out;
          r->Smartypants(out, text);
          ASSERT_EQ(out, escaped) << "«" << text << "» flags " << r->flags;
        }
      }
      // Steps the digits like an odometer whose lowest place is digits[0]: at length 2, {17, 0}
      // wraps to {0, 1}. When the carry runs past the last digit, every text of this length has
      // been seen.
      size_t k = 0;
      while (k < length && ++digits[k] == kAlphabet.size()) digits[k++] = 0;
      if (k == length) break;
    }
  }
  // A predicate that always said false would pass the loop without checking anything; this floor
  // rules that out.
  EXPECT_GT(kept, 100000u);
  for (const char* prose : {"a (b", "the end. Next", "x-y", "in 2024 we", "1.5", "v1.2.3", "a < b & c"}) {
    EXPECT_TRUE(markdown::smartypantsKeeps(prose)) << prose;
  }
  // One table that changes the text is enough for false: "a - b" changes only with default dashes.
  // In the last two rows the hyphen follows a byte that escaping rewrites.
  for (const char* changed : {"(c)", "a -- b", "a - b", "wait...", "1/2", "it's", "\"q\"", "a <- b", "&- x"}) {
    EXPECT_FALSE(markdown::smartypantsKeeps(changed)) << changed;
  }
}

TEST(SmartypantsCallbacks, StateFieldsAreSeparate) {
  smartypantsData smrt;
  // Each call has a space before and after its quote, the toggling case, so the entity written
  // shows the state it found. The double-quote state goes open, closed, open, while the
  // single-quote state opens once and stays open.
  Buffer out;
  // A lone double quote between spaces toggles only the double-quote state.
  markdown::smartAmp(out, smrt, ' ', "&quot; ");
  EXPECT_TRUE(smrt.inDoubleQuote);
  EXPECT_FALSE(smrt.inSingleQuote);
  markdown::smartSingleQuote(out, smrt, ' ', "' ");
  EXPECT_TRUE(smrt.inSingleQuote);
  // Two single quotes and two backticks use the double-quote state.
  markdown::smartSingleQuote(out, smrt, ' ', "'' ");
  EXPECT_FALSE(smrt.inDoubleQuote);
  markdown::smartBacktick(out, smrt, ' ', "`` ");
  EXPECT_TRUE(smrt.inDoubleQuote);
  EXPECT_TRUE(smrt.inSingleQuote);
  EXPECT_EQ(out, "&ldquo;&lsquo;&rdquo;&ldquo;");
}

}  // namespace
