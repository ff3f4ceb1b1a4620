// Typographic substitution: straight quotes to curly (or angled) quotes,
// apostrophes, dashes, ellipses, (c) (r) (tm) signs and fractions.
//
// A table of 256 callbacks indexed by byte value. The HTML renderer escapes a
// run of text first and then walks it, handing each trigger byte with the rest
// of the run to its callback; bytes without a callback are copied unchanged.
// So a double quote arrives as "&quot;" and is handled by the '&' callback.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "markdown/renderer.h"
#include "text/find_bytes.h"

namespace markdown {

// Quote state of one run of text; fresh (both false) for every run.
struct smartypantsData {
  bool inSingleQuote = false;
  bool inDoubleQuote = false;
};

// Writes the replacement for text[0] (and any bytes it takes) to `out` and
// returns how many bytes after text[0] it consumed. `previousChar` is the byte
// before the trigger in the run, 0 at its start. A callback that does not
// recognise its pattern writes text[0] unchanged and returns 0.
using smartCallback = size_t (*)(Buffer& out, smartypantsData& smrt,
                                 unsigned char previousChar,
                                 std::string_view text);

// One slot per byte value; nullptr means "copy the byte unchanged".
using smartypantsRenderer = std::array<smartCallback, 256>;

// Every byte that has a callback in some table (the digits 1 to 9 cover both
// fraction callbacks): a walk over text need ask the table about no other.
using smartypantsTriggers =
    simd::byteSet<'1', '9', '"', '&', '\'', '(', '-', '.', '<', '`'>;

// The trigger bytes whose callbacks may write something other than the
// escaped text they are handed: every trigger but '&' and '<', which in
// escaped text only ever begin "&amp;", "&lt;" and "&gt;" (a '"' would have
// begun "&quot;", which is in this set). Text with none of these comes out
// of the typographic pass as escaped as it went in.
using smartypantsRewrites =
    simd::byteSet<'1', '9', '"', '\'', '(', '-', '.', '`'>;

// Whether typography, under any of its tables, writes `text` as escaping
// alone would: every trigger byte in it would be written unchanged. Judged
// from each trigger's neighbours without running the pass, and on the safe
// side: false for every text the pass would change and for some it would
// not (any quote, for one). `from` may skip bytes known to hold no byte of
// smartypantsRewrites.
bool smartypantsKeeps(std::string_view text, size_t from = 0);

// The table selected by the renderer flags RenderSmartyFractions,
// RenderSmartyLatexDashes and RenderSmartyAngledQuotes (other bits ignored).
// The eight possible tables are constants, shared.
const smartypantsRenderer& smartypants(int flags);

// Writes "&" 'l' or 'r', `quote` ('d', 's' or 'a') and "quo;": opening or
// closing as the neighbours decide, and updates `*isOpen`. Always true.
bool smartQuoteHelper(Buffer& out, unsigned char previousChar,
                      unsigned char nextChar, char quote, bool* isOpen);

// The callbacks, by trigger byte.
size_t smartSingleQuote(Buffer& out, smartypantsData& smrt,
                        unsigned char previousChar, std::string_view text);
size_t smartAmp(Buffer& out, smartypantsData& smrt, unsigned char previousChar,
                std::string_view text);
size_t smartAmpAngledQuote(Buffer& out, smartypantsData& smrt,
                           unsigned char previousChar, std::string_view text);
size_t smartDoubleQuote(Buffer& out, smartypantsData& smrt,
                        unsigned char previousChar, std::string_view text);
size_t smartAngledDoubleQuote(Buffer& out, smartypantsData& smrt,
                              unsigned char previousChar,
                              std::string_view text);
size_t smartBacktick(Buffer& out, smartypantsData& smrt,
                     unsigned char previousChar, std::string_view text);
size_t smartParens(Buffer& out, smartypantsData& smrt,
                   unsigned char previousChar, std::string_view text);
size_t smartDash(Buffer& out, smartypantsData& smrt, unsigned char previousChar,
                 std::string_view text);
size_t smartDashLatex(Buffer& out, smartypantsData& smrt,
                      unsigned char previousChar, std::string_view text);
size_t smartPeriod(Buffer& out, smartypantsData& smrt,
                   unsigned char previousChar, std::string_view text);
size_t smartNumber(Buffer& out, smartypantsData& smrt,
                   unsigned char previousChar, std::string_view text);
size_t smartNumberGeneric(Buffer& out, smartypantsData& smrt,
                          unsigned char previousChar, std::string_view text);
size_t smartLeftAngle(Buffer& out, smartypantsData& smrt,
                      unsigned char previousChar, std::string_view text);

}  // namespace markdown
