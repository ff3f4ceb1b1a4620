// Building blocks for policies: the named value patterns, compiled once per
// process, and the check for data: URLs that hold an image.
#pragma once

#include <string_view>

#include "sanitizer/policy.h"
#include "sanitizer/url.h"

namespace sanitizer {

// A pattern of `text`, compiled with the default options (UTF-8,
// leftmost-first) on first use. A text that does not compile is a
// programming error and aborts the process.
Pattern compilePattern(std::string_view text);

// The named patterns; each accepts a whole value unless it says otherwise.
const Pattern& CellAlign();             // center justify left right char
const Pattern& CellVerticalAlign();     // baseline bottom middle top
const Pattern& Direction();             // rtl ltr
const Pattern& ImageAlign();            // left right top texttop middle ...
const Pattern& Integer();               // ASCII digits
const Pattern& ISO8601();               // a date, optionally with time
const Pattern& ListType();              // circle disc square a i 1
const Pattern& SpaceSeparatedTokens();  // white space, letters, numbers, _ -
const Pattern& Number();                // signed decimal with exponent
const Pattern& NumberOrPercent();       // digits, optionally '%'
const Pattern& Paragraph();             // letters, numbers, space, -_',[]!./\()
const Pattern& dataURIImagePrefix();    // "image/TYPE;base64," at the start

// Whether `value` matches `pattern`: for the named patterns that are one run
// of a class of letters and numbers (Paragraph, SpaceSeparatedTokens), a
// value of ASCII, or one with an ASCII byte outside the class, is judged by
// its bytes, and the expression is compiled only for other characters.
// Compiling the Unicode classes costs about twenty times converting a short
// post, which a process that converts one post would pay for an image's alt
// text.
bool MatchesPattern(const Pattern& pattern, std::string_view value);

// True when `url` (of scheme "data") has no query or fragment and its opaque
// part is a base64 GIF, JPEG, PNG or WebP image that decodes cleanly.
bool validDataURIImage(const URL& url);

}  // namespace sanitizer
