// Typographic substitution callbacks and the tables that select them.
#include "markdown/smartypants.h"

#include "markdown/bytes.h"
#include "markdown/html.h"
#include "text/ascii.h"

namespace markdown {

namespace {

// A 0 byte stands for either end of the run, so a trigger at the very start or end of the text
// counts as standing at a word boundary.
constexpr bool wordBoundary(unsigned char c) {
  return c == 0 || isspace(c) || ispunct(c);
}

// Gives 0 when `from` is at or past the end or at a non-digit, which callers use to tell that a
// number is missing. For "12/5" it gives 2 from index 0 and 1 from index 3.
size_t digitRun(std::string_view text, size_t from) {
  size_t i = from;
  while (i < text.size() && isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return i - from;
}

// Neighbour classes of a quote: none (0, also the ends of the run), space,
// punctuation, anything else.
enum QuoteNeighbour { kNone, kSpace, kPunct, kOther };

// The 0 test comes first so that the ends of the run get their own row and column in
// kQuoteActions.
QuoteNeighbour neighbourClass(unsigned char c) {
  if (c == 0) return kNone;
  if (isspace(c)) return kSpace;
  if (ispunct(c)) return kPunct;
  return kOther;
}

// Only kToggle depends on the quote state so far; kOpen and kClose set it outright, so a quote
// left unbalanced earlier does not disturb one whose neighbours decide.
enum QuoteAction { kToggle, kOpen, kClose };

// Rows: the byte before the quote; columns: the byte after it.
constexpr QuoteAction kQuoteActions[4][4] = {
    /* none  */ {kToggle, kClose, kClose, kOpen},
    /* space */ {kOpen, kToggle, kOpen, kOpen},
    /* punct */ {kClose, kClose, kToggle, kOpen},
    /* other */ {kClose, kClose, kClose, kClose},
};

// The fallback of the callbacks: the trigger goes out as it is, and 0 leaves the bytes after it to
// the walk. `text` must not be empty.
size_t writeTrigger(Buffer& out, std::string_view text) {
  out.push_back(text[0]);
  return 0;
}

}  // namespace

bool smartQuoteHelper(Buffer& out, unsigned char previousChar,
                      unsigned char nextChar, char quote, bool* isOpen) {
  // For a quoted Hi at the start of a run, the first quote has neighbours none and 'H' (other),
  // which opens; the last has 'i' before it, and the whole "other" row closes. Equal neighbours
  // such as space and space say nothing, so the state flips instead.
  switch (kQuoteActions[neighbourClass(previousChar)][neighbourClass(nextChar)]) {
    case kToggle:
      *isOpen = !*isOpen;
      break;
    case kOpen:
      *isOpen = true;
      break;
    case kClose:
      *isOpen = false;
      break;
  }
  // The array has no terminating NUL, so its size is exactly the seven bytes to append, for
  // example "&ldquo;" for an opening 'd'.
  const char entity[] = {'&', *isOpen ? 'l' : 'r', quote, 'q', 'u', 'o', ';'};
  out.append(entity, sizeof entity);
  return true;
}

size_t smartSingleQuote(Buffer& out, smartypantsData& smrt,
                        unsigned char previousChar, std::string_view text) {
  // The tests run from the most specific to the least: a doubled quote, then a contraction, and
  // only then a single quotation mark. The contraction branches leave the quote state alone, so
  // "it's" inside single quotes does not end them.
  if (text.size() >= 2) {
    const unsigned char t1 = ascii::lower(byteAt(text, 1));
    // Two straight single quotes act as one double quote and share its state. The neighbour after
    // the pair is therefore text[2], and the second quote is reported as consumed.
    if (t1 == '\'') {
      smartQuoteHelper(out, previousChar, byteAt(text, 2), 'd',
                       &smrt.inDoubleQuote);
      return 1;
    }
    if ((t1 == 's' || t1 == 't' || t1 == 'm' || t1 == 'd') &&
        (text.size() < 3 || wordBoundary(byteAt(text, 2)))) {
      out.append("&rsquo;");
      return 0;
    }
    if (text.size() >= 3) {
      const unsigned char t2 = ascii::lower(byteAt(text, 2));
      // The two-letter endings of "we're", "we'll" and "we've", under the same condition that the
      // word ends after them. The return value 0 leaves the letters for the walk to copy.
      if (((t1 == 'r' && t2 == 'e') || (t1 == 'l' && t2 == 'l') ||
           (t1 == 'v' && t2 == 'e')) &&
          (text.size() < 4 || wordBoundary(byteAt(text, 3)))) {
        out.append("&rsquo;");
        return 0;
      }
    }
  }
  smartQuoteHelper(out, previousChar, byteAt(text, 1), 's',
                   &smrt.inSingleQuote);
  return 0;
}

namespace {

size_t ampWithQuote(Buffer& out, smartypantsData& smrt,
                    unsigned char previousChar, std::string_view text,
                    char quote) {
  // The escaped quote is six bytes long, so its right neighbour is text[6], and five bytes after
  // the '&' are consumed. Both quote styles keep their state in inDoubleQuote.
  if (text.starts_with("&quot;")) {
    smartQuoteHelper(out, previousChar, byteAt(text, 6), quote,
                     &smrt.inDoubleQuote);
    return 5;
  }
  // This reference is dropped: nothing is written, and its three bytes after the '&' are reported
  // as consumed.
  if (text.starts_with("&#0;")) return 3;
  // For other references just the '&' is written here; the rest, such as "amp;", goes back to the
  // walk.
  out.push_back('&');
  return 0;
}

}  // namespace

size_t smartAmp(Buffer& out, smartypantsData& smrt, unsigned char previousChar,
                std::string_view text) {
  // 'd' selects "&ldquo;" and "&rdquo;"; the angled variant below passes 'a' for "&laquo;" and
  // "&raquo;".
  return ampWithQuote(out, smrt, previousChar, text, 'd');
}

size_t smartAmpAngledQuote(Buffer& out, smartypantsData& smrt,
                           unsigned char previousChar, std::string_view text) {
  return ampWithQuote(out, smrt, previousChar, text, 'a');
}

size_t smartDoubleQuote(Buffer& out, smartypantsData& smrt,
                        unsigned char previousChar, std::string_view text) {
  smartQuoteHelper(out, previousChar, byteAt(text, 1), 'd',
                   &smrt.inDoubleQuote);
  return 0;
}

size_t smartAngledDoubleQuote(Buffer& out, smartypantsData& smrt,
                              unsigned char previousChar,
                              std::string_view text) {
  smartQuoteHelper(out, previousChar, byteAt(text, 1), 'a',
                   &smrt.inDoubleQuote);
  return 0;
}

size_t smartBacktick(Buffer& out, smartypantsData& smrt,
                     unsigned char previousChar, std::string_view text) {
  // A pair of backticks is one double quote whose direction still comes from its neighbours:
  // before a word at the start of a run it opens, and right after a letter it closes.
  if (byteAt(text, 1) == '`') {
    smartQuoteHelper(out, previousChar, byteAt(text, 2), 'd',
                     &smrt.inDoubleQuote);
    return 1;
  }
  return writeTrigger(out, text);
}

size_t smartParens(Buffer& out, smartypantsData&, unsigned char,
                   std::string_view text) {
  // Letters are compared in lower case, so "(C)" and "(TM)" match too. The return values count the
  // bytes after the '(', closing parenthesis included.
  if (text.size() >= 3) {
    const unsigned char t1 = ascii::lower(byteAt(text, 1));
    const unsigned char t2 = ascii::lower(byteAt(text, 2));
    if (t1 == 'c' && t2 == ')') {
      out.append("&copy;");
      return 2;
    }
    if (t1 == 'r' && t2 == ')') {
      out.append("&reg;");
      return 2;
    }
    if (text.size() >= 4 && t1 == 't' && t2 == 'm' && text[3] == ')') {
      out.append("&trade;");
      return 3;
    }
  }
  return writeTrigger(out, text);
}

size_t smartDash(Buffer& out, smartypantsData&, unsigned char previousChar,
                 std::string_view text) {
  if (text.size() >= 2) {
    // Tested before the neighbours, so "--" becomes an em dash even between letters. In "a---b"
    // the first two dashes are taken and the third is judged by itself: 'b' is no boundary, so it
    // stays a dash.
    if (text[1] == '-') {
      out.append("&mdash;");
      return 1;
    }
    // A lone dash changes only with boundaries on both sides: "a - b" gets an en dash,
    // "well-known" keeps its hyphen. A dash that is the last byte of the run never gets here.
    if (wordBoundary(previousChar) && wordBoundary(byteAt(text, 1))) {
      out.append("&ndash;");
      return 0;
    }
  }
  return writeTrigger(out, text);
}

size_t smartDashLatex(Buffer& out, smartypantsData&, unsigned char,
                      std::string_view text) {
  // The longer pattern must be tested first, as "---" also starts with "--" and would otherwise
  // come out as an en dash and a stray '-'.
  if (text.starts_with("---")) {
    out.append("&mdash;");
    return 2;
  }
  if (text.starts_with("--")) {
    out.append("&ndash;");
    return 1;
  }
  return writeTrigger(out, text);
}

size_t smartPeriod(Buffer& out, smartypantsData&, unsigned char,
                   std::string_view text) {
  // Three dots consume two bytes after the first, the spaced form four. A fourth dot in a row is
  // not taken and is handled as a trigger of its own.
  if (text.starts_with("...")) {
    out.append("&hellip;");
    return 2;
  }
  if (text.starts_with(". . .")) {
    out.append("&hellip;");
    return 4;
  }
  return writeTrigger(out, text);
}

size_t smartNumber(Buffer& out, smartypantsData&, unsigned char previousChar,
                   std::string_view text) {
  // '/' is punctuation and so a word boundary, but it is excluded on both sides to keep longer
  // slash sequences whole: in "5/1/2" the '1' follows a '/' and is written unchanged.
  if (wordBoundary(previousChar) && previousChar != '/' && text.size() >= 3) {
    const unsigned char after = byteAt(text, 3);
    const bool ends =
        text.size() == 3 || (wordBoundary(after) && after != '/');
    if (text.starts_with("1/2") && ends) {
      out.append("&frac12;");
      return 2;
    }
    // Besides a plain end, the ordinal "1/4th" is accepted, and "3/4ths" below. Only "/4" is
    // consumed, so the walk still copies the suffix after the fraction sign.
    if (text.starts_with("1/4") &&
        (ends || (text.size() >= 5 && ascii::lower(after) == 't' &&
                  ascii::lower(byteAt(text, 4)) == 'h'))) {
      out.append("&frac14;");
      return 2;
    }
    if (text.starts_with("3/4") &&
        (ends || (text.size() >= 6 && ascii::lower(after) == 't' &&
                  ascii::lower(byteAt(text, 4)) == 'h' &&
                  ascii::lower(byteAt(text, 5)) == 's'))) {
      out.append("&frac34;");
      return 2;
    }
  }
  return writeTrigger(out, text);
}

size_t smartNumberGeneric(Buffer& out, smartypantsData&,
                          unsigned char previousChar, std::string_view text) {
  // Testing the byte before the digit also stops a match from starting inside a longer number: in
  // "a12/5" the '1' follows a letter and the '2' follows a digit, so neither starts a fraction.
  if (!wordBoundary(previousChar) || previousChar == '/' || text.size() < 3) {
    return writeTrigger(out, text);
  }
  const size_t numerator = digitRun(text, 0);
  // The fraction slash U+2044 in UTF-8, or an ASCII slash; either must be
  // followed by at least one byte.
  static constexpr std::string_view kFractionSlash = "\xE2\x81\x84";
  size_t separator = 0;
  if (text.substr(numerator).starts_with(kFractionSlash) &&
      numerator + kFractionSlash.size() < text.size()) {
    separator = kFractionSlash.size();
  } else if (byteAt(text, numerator) == '/' && numerator + 1 < text.size()) {
    separator = 1;
  } else {
    return writeTrigger(out, text);
  }
  const size_t denominatorStart = numerator + separator;
  const size_t denominator = digitRun(text, denominatorStart);
  if (denominator == 0) return writeTrigger(out, text);
  const size_t end = denominatorStart + denominator;
  // A fraction must end at a boundary other than '/'. In "1/2/2020" the first try stops at the
  // second '/', and the later numbers are refused because a '/' precedes them, so the date stays
  // as written.
  if (end < text.size()) {
    const unsigned char after = static_cast<unsigned char>(text[end]);
    if (!wordBoundary(after) || after == '/') return writeTrigger(out, text);
  }
  out.append("<sup>");
  out.append(text.substr(0, numerator));
  out.append("</sup>&frasl;<sub>");
  out.append(text.substr(denominatorStart, denominator));
  out.append("</sub>");
  // `end` counts from the trigger, which is itself not counted as consumed. For "3/16" the
  // numerator has 1 digit, the denominator starts at 2 and has 2 digits, so `end` is 4 and 3 is
  // returned.
  return end - 1;
}

bool smartypantsKeeps(std::string_view text, size_t from) {
  // The pass reads the escaped text, where '"', '&', '<' and '>' stand as
  // references. The rules below ask about them only whether they are word
  // boundaries, which the references' ';' and '&' are too, or whether they
  // are one of a few letters, digits, '-', '.', '/' or '`', which they are
  // not either way; '"' itself, as "&quot;", is a quote.
  const size_t n = text.size();
  // `from` moves only the start of the search; the byte before a trigger is still read from the
  // whole text, so skipping ahead does not change how its left neighbour is judged. Each case must
  // answer false wherever a callback in any of the tables would make a change, so a new pattern
  // there needs its counterpart here.
  for (size_t i = smartypantsRewrites::find(text, from); i < n;
       i = smartypantsRewrites::find(text, i + 1)) {
    const unsigned char previous = i > 0 ? static_cast<unsigned char>(text[i - 1]) : 0;
    const std::string_view rest = text.substr(i);
    const unsigned char next = byteAt(rest, 1);
    switch (text[i]) {
      case '(': {  // (c), (r), (tm)
        const unsigned char t1 = ascii::lower(next);
        // Only the first letter is checked, so "(cat" also gives false although smartParens would
        // leave it alone.
        if (rest.size() >= 3 && (t1 == 'c' || t1 == 'r' || t1 == 't')) return false;
        break;
      }
      case '-':  // --, ---, and a dash between word boundaries
        if (rest.size() >= 2 &&
            (next == '-' || (wordBoundary(previous) && wordBoundary(next)))) {
          return false;
        }
        break;
      case '.':  // ... and . . .
        // Two dots, or two with a space between, are enough for false; the third is not looked
        // for.
        if (rest.starts_with("..") || rest.starts_with(". .")) return false;
        break;
      case '`':  // ``
        if (next == '`') return false;
        break;
      case '"':
      case '\'':
        return false;
      default:  // a digit: a fraction, with either slash after its digits
        if (wordBoundary(previous) && previous != '/' && rest.size() >= 3) {
          // 0xE2 is the first byte of the UTF-8 fraction slash. Other characters share it, an em
          // dash for one, so "5" directly followed by that dash gives false as well.
          const unsigned char after = byteAt(rest, digitRun(rest, 0));
          if (after == '/' || after == 0xE2) return false;
        }
        break;
    }
  }
  return true;
}

size_t smartLeftAngle(Buffer& out, smartypantsData&, unsigned char,
                      std::string_view text) {
  // A tag is copied whole up to its '>', so quotes and dashes within its attributes do not reach
  // their callbacks. With no '>' the rest of the run is taken.
  size_t close = text.find('>', 1);
  size_t length = close == std::string_view::npos ? text.size() : close + 1;
  out.append(text.substr(0, length));
  return length - 1;
}

namespace {

constexpr smartypantsRenderer buildTable(int flags) {
  // Value initialisation sets every slot to nullptr, so bytes not assigned below are copied
  // unchanged. A callback added for a new byte also needs that byte in smartypantsTriggers, or a
  // walk that relies on that set will pass over it.
  smartypantsRenderer table{};
  const bool angled = (flags & RenderSmartyAngledQuotes) != 0;
  table['"'] = angled ? smartAngledDoubleQuote : smartDoubleQuote;
  table['&'] = angled ? smartAmpAngledQuote : smartAmp;
  table['\''] = smartSingleQuote;
  table['('] = smartParens;
  table['-'] = (flags & RenderSmartyLatexDashes) ? smartDashLatex : smartDash;
  table['.'] = smartPeriod;
  // The generic rule takes any numerator, so each digit that may start one gets it; '0' has no
  // callback. The fixed rule knows only 1/2, 1/4 and 3/4, which begin with '1' or '3'.
  if (flags & RenderSmartyFractions) {
    for (unsigned char c = '1'; c <= '9'; ++c) table[c] = smartNumberGeneric;
  } else {
    table['1'] = smartNumber;
    table['3'] = smartNumber;
  }
  table['<'] = smartLeftAngle;
  table['`'] = smartBacktick;
  return table;
}

// Index 0..7 of the table for the three selection bits.
constexpr int selectionIndex(int flags) {
  // Packs the three flags into adjacent bits whatever their own values are: fractions with angled
  // quotes give 1 | 4 = 5. The result stays within 0 to 7, so it can index kTables directly.
  return ((flags & RenderSmartyFractions) ? 1 : 0) |
         ((flags & RenderSmartyLatexDashes) ? 2 : 0) |
         ((flags & RenderSmartyAngledQuotes) ? 4 : 0);
}

// The eight tables are made by the compiler: a process that converts one
// post does not build them at start-up.
constexpr std::array<smartypantsRenderer, 8> kTables = [] {
  std::array<smartypantsRenderer, 8> all{};
  for (int index = 0; index < 8; ++index) {
    // The inverse of selectionIndex: bits 1, 2 and 4 must stand for the same flags in both, or
    // smartypants would return the table of another combination.
    all[index] = buildTable(((index & 1) ? RenderSmartyFractions : 0) |
                            ((index & 2) ? RenderSmartyLatexDashes : 0) |
                            ((index & 4) ? RenderSmartyAngledQuotes : 0));
  }
  return all;
}();

}  // namespace

const smartypantsRenderer& smartypants(int flags) {
  return kTables[selectionIndex(flags)];
}

}  // namespace markdown
