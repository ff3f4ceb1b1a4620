// Named patterns, the data-URI image check and the policy bundles.
#include "sanitizer/helpers.h"

#include <re2/re2.h>

#include <array>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sanitizer {

// Stores the text without compiling it, so making a pattern is cheap. LazyPattern compiles it
// once, when a match first needs it, and a text that does not compile aborts the process then, not
// here.
Pattern compilePattern(std::string_view text) {
  return std::make_shared<const LazyPattern>(text);
}

namespace {

struct NamedPatterns {
  // The group keeps all the alternatives between ^ and $, so the whole value must be one of them:
  // "Left" passes through (?i), "leftmost" does not.
  Pattern cellAlign =
      compilePattern(R"((?i)^(center|justify|left|right|char)$)");
  Pattern cellVerticalAlign =
      compilePattern(R"((?i)^(baseline|bottom|middle|top)$)");
  Pattern direction = compilePattern(R"((?i)^(rtl|ltr)$)");
  Pattern imageAlign = compilePattern(
      R"((?i)^(left|right|top|texttop|middle|absmiddle|baseline|bottom|absbottom)$)");
  Pattern integer = compilePattern(R"(^[0-9]+$)");
  // Each later part is nested in the optional group of the part before it, so a month needs a year
  // and a time needs a full date. A time must have at least hours and minutes.
  Pattern iso8601 = compilePattern(
      R"(^[0-9]{4}(-[0-9]{2}(-[0-9]{2}([ T][0-9]{2}(:[0-9]{2}){1,2}(.[0-9]{1,6})?Z?([\+-][0-9]{2}:[0-9]{2})?)?)?)?$)");
  Pattern listType = compilePattern(R"((?i)^(circle|disc|square|a|A|i|I|1)$)");
  // The class and the '+' are repeated in classRuns(), which answers for ASCII values in place of
  // this expression. Change both together.
  Pattern spaceSeparatedTokens = compilePattern(R"(^([\s\p{L}\p{N}_-]+)$)");
  // Digits must follow a decimal point but need not come before it: ".5" and "-1.5e3" pass, "5."
  // does not.
  Pattern number =
      compilePattern(R"(^[-+]?[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?$)");
  Pattern numberOrPercent = compilePattern(R"(^[0-9]+[%]?$)");
  // Also mirrored in classRuns(). The '*' lets the empty value pass, which matchesEmpty repeats
  // there.
  Pattern paragraph =
      compilePattern(R"(^[\p{L}\p{N}\s\-_',\[\]!\./\\\(\)]*$)");
  // Has no '$', since the image data follows. validDataURIImage uses the length of the match to
  // find where that data begins.
  Pattern dataURIImagePrefix =
      compilePattern(R"(^image/(gif|jpeg|png|webp);base64,)");
};

// Built on the first call, which C++ makes thread-safe for a local static, and kept until the
// process exits. The accessors below can therefore return references, and classRuns() can keep raw
// pointers.
const NamedPatterns& namedPatterns() {
  static const NamedPatterns patterns;
  return patterns;
}

// A named pattern that is one run of a character class, and the ASCII
// characters of its class (RE2's \s is [\t\n\f\r ]).
struct ClassRun {
  // Compared by address in MatchesPattern, so a separate pattern with the same text is not
  // recognised and goes to RE2.
  const LazyPattern* pattern;
  std::bitset<128> asciiMembers;
  bool matchesEmpty;  // "*" rather than "+"
};

std::bitset<128> asciiSet(std::initializer_list<std::string_view> parts) {
  std::bitset<128> set;
  for (const std::string_view part : parts) {
    // Every character in `parts` must be ASCII: bitset::set throws for a position of 128 or more.
    for (const char c : part) set.set(static_cast<unsigned char>(c));
  }
  return set;
}

// Each entry must describe exactly the ASCII part of its expression's class, or MatchesPattern
// would give ASCII values a different verdict from the one RE2 gives the same characters.
const std::array<ClassRun, 2>& classRuns() {
  static const std::array<ClassRun, 2> runs = [] {
    constexpr std::string_view letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::string_view spaces = "\t\n\f\r ";
    const NamedPatterns& named = namedPatterns();
    return std::array<ClassRun, 2>{
        ClassRun{named.paragraph.get(),
                 asciiSet({letters, spaces, "-_',[]!./\\()"}), true},
        ClassRun{named.spaceSeparatedTokens.get(),
                 asciiSet({spaces, letters, "_-"}), false}};
  }();
  return runs;
}

// '=' is left out because decodesAsBase64 handles padding itself. Line breaks are not letters
// either, so the caller removes them first.
bool isBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Whether `data` is well-formed standard base64: groups of four, and the
// data ends at an '=' in the third or fourth place of a group that is
// followed by fewer than four characters, the next of which (if any) must
// also be '='. A third-place '=' needs a character after it. What lies
// after the end is not examined.
bool decodesAsBase64(std::string_view data) {
  const size_t n = data.size();
  size_t i = 0;
  while (i < n) {
    for (int place = 0; place < 4; ++place) {
      if (i == n) return false;  // incomplete group
      const char c = data[i++];
      // `i` has already moved past the '=', so n - i counts the bytes after it. "QQ==" gets here
      // at place 2 with one byte left, an '=', and passes. "QQI=" gets here at place 3 with none
      // left and passes too.
      if (c == '=' && place >= 2 && n - i < 4) {
        // Two letters need two padding characters, so "QQ=" fails here.
        if (place == 2 && i == n) return false;
        return i == n || data[i] == '=';
      }
      // An '=' in the first two places, or one with four or more bytes after it, also ends up here
      // and fails.
      if (!isBase64Letter(c)) return false;
    }
  }
  // Reached when the data is a whole number of groups without padding, and for empty data, which
  // has no group to check.
  return true;
}

}  // namespace

const Pattern& CellAlign() { return namedPatterns().cellAlign; }
const Pattern& CellVerticalAlign() {
  return namedPatterns().cellVerticalAlign;
}
const Pattern& Direction() { return namedPatterns().direction; }
const Pattern& ImageAlign() { return namedPatterns().imageAlign; }
const Pattern& Integer() { return namedPatterns().integer; }
const Pattern& ISO8601() { return namedPatterns().iso8601; }
const Pattern& ListType() { return namedPatterns().listType; }
const Pattern& SpaceSeparatedTokens() {
  return namedPatterns().spaceSeparatedTokens;
}
const Pattern& Number() { return namedPatterns().number; }
const Pattern& NumberOrPercent() { return namedPatterns().numberOrPercent; }
const Pattern& Paragraph() { return namedPatterns().paragraph; }
const Pattern& dataURIImagePrefix() {
  return namedPatterns().dataURIImagePrefix;
}

// Looks for the pattern among the class runs first. If it is one of them and the bytes settle the
// question, RE2 is not touched; otherwise the lazy pattern does the search, compiling itself if
// needed.
bool MatchesPattern(const Pattern& pattern, std::string_view value) {
  for (const ClassRun& run : classRuns()) {
    if (run.pattern != pattern.get()) continue;
    bool onlyAscii = true;
    for (const char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80) {
        onlyAscii = false;
      } else if (!run.asciiMembers[byte]) {
        // Holds even when other bytes are not ASCII: the expression must cover the whole value,
        // and in UTF-8 an ASCII byte is never part of a longer character.
        return false;  // a character the run cannot take
      }
    }
    if (onlyAscii) return run.matchesEmpty || !value.empty();
    // The value has non-ASCII bytes and no ASCII byte outside the class, so only the Unicode
    // classes of the expression can decide.
    break;
  }
  return pattern->PartialMatch(value);
}

bool validDataURIImage(const URL& url) {
  if (!url.rawQuery.empty() || !url.fragment.empty()) return false;
  re2::StringPiece opaque(url.opaque.data(), url.opaque.size());
  re2::StringPiece prefix;
  // Calls RE2 directly, not through PartialMatch, to get the matched prefix back. In
  // "image/png;base64,QUJD" it is 17 bytes long, which leaves "QUJD", one full group.
  if (!dataURIImagePrefix()->compiled().Match(opaque, 0, opaque.size(),
                                              re2::RE2::UNANCHORED, &prefix, 1)) {
    return false;
  }
  const size_t start =
      static_cast<size_t>(prefix.data() - opaque.data()) + prefix.size();
  std::string_view rest = std::string_view(url.opaque).substr(start);
  // Line breaks are allowed within the data but would fail the letter test, so they are dropped
  // first. Data without them is checked in place, with no copy.
  if (rest.find_first_of("\r\n") == std::string_view::npos) {
    return decodesAsBase64(rest);
  }
  std::string joined;
  joined.reserve(rest.size());
  for (char c : rest) {
    if (c != '\r' && c != '\n') joined.push_back(c);
  }
  return decodesAsBase64(joined);
}

// The bundles. Inline patterns are compiled on first use and kept.

Policy& Policy::AllowStandardURLs() {
  RequireParseableURLs(true);
  AllowRelativeURLs(true);
  AllowURLSchemes({"mailto", "http", "https"});
  return RequireNoFollowOnLinks(true);
}

Policy& Policy::AllowStandardAttributes() {
  static const Pattern lang = compilePattern("[a-zA-Z]{2,20}");
  static const Pattern id = compilePattern(R"([a-zA-Z0-9\:\-_\.]+)");
  AllowAttrs({"dir"}).Matching(Direction()).Globally();
  AllowAttrs({"lang"}).Matching(lang).Globally();
  AllowAttrs({"id"}).Matching(id).Globally();
  return AllowAttrs({"title"}).Matching(Paragraph()).Globally();
}

Policy& Policy::AllowStyling() {
  return AllowAttrs({"class"}).Matching(SpaceSeparatedTokens()).Globally();
}

Policy& Policy::AllowImages() {
  AllowStandardURLs();
  return allowImageAttributes();
}

// Kept apart from AllowImages so that UGCPolicy can allow images without also adding the standard
// URL schemes.
Policy& Policy::allowImageAttributes() {
  AllowAttrs({"align"}).Matching(ImageAlign()).OnElements({"img"});
  AllowAttrs({"alt"}).Matching(Paragraph()).OnElements({"img"});
  AllowAttrs({"height", "width"})
      .Matching(NumberOrPercent())
      .OnElements({"img"});
  return AllowAttrs({"src"}).OnElements({"img"});
}

Policy& Policy::AllowDataURIImages() {
  RequireParseableURLs(true);
  // The check is stored as the entry for "data". A later AllowURLSchemes naming "data" would
  // replace it with an empty one.
  return AllowURLSchemeWithCustomPolicy("data", validDataURIImage);
}

Policy& Policy::AllowLists() {
  AllowAttrs({"type"}).Matching(ListType()).OnElements({"ol", "ul"});
  AllowAttrs({"type"}).Matching(ListType()).OnElements({"li"});
  AllowAttrs({"value"}).Matching(Integer()).OnElements({"li"});
  // dl, dt and dd get no attributes of their own, so they are entered as elements. ol, ul and li
  // are already entered by OnElements above.
  return AllowElements({"dl", "dt", "dd"});
}

Policy& Policy::AllowTables() {
  static const Pattern scope = compilePattern("(?i)(?:row|col)(?:group)?");
  static const Pattern nowrap = compilePattern("(?i)|nowrap");
  AllowAttrs({"height", "width"})
      .Matching(NumberOrPercent())
      .OnElements({"table"});
  AllowAttrs({"summary"}).Matching(Paragraph()).OnElements({"table"});
  // caption has no attribute rule here, so it must be named. The other table elements enter the
  // whitelist through their attributes.
  AllowElements({"caption"});
  AllowAttrs({"align"}).Matching(CellAlign()).OnElements({"col", "colgroup"});
  AllowAttrs({"height", "width"})
      .Matching(NumberOrPercent())
      .OnElements({"col", "colgroup"});
  AllowAttrs({"span"}).Matching(Integer()).OnElements({"colgroup", "col"});
  AllowAttrs({"valign"})
      .Matching(CellVerticalAlign())
      .OnElements({"col", "colgroup"});
  AllowAttrs({"align"}).Matching(CellAlign()).OnElements({"thead", "tr"});
  AllowAttrs({"valign"})
      .Matching(CellVerticalAlign())
      .OnElements({"thead", "tr"});
  AllowAttrs({"abbr"}).Matching(Paragraph()).OnElements({"td", "th"});
  AllowAttrs({"align"}).Matching(CellAlign()).OnElements({"td", "th"});
  AllowAttrs({"colspan", "rowspan"})
      .Matching(Integer())
      .OnElements({"td", "th"});
  AllowAttrs({"headers"})
      .Matching(SpaceSeparatedTokens())
      .OnElements({"td", "th"});
  AllowAttrs({"height", "width"})
      .Matching(NumberOrPercent())
      .OnElements({"td", "th"});
  AllowAttrs({"scope"}).Matching(scope).OnElements({"td", "th"});
  AllowAttrs({"valign"})
      .Matching(CellVerticalAlign())
      .OnElements({"td", "th"});
  AllowAttrs({"nowrap"}).Matching(nowrap).OnElements({"td", "th"});
  AllowAttrs({"align"}).Matching(CellAlign()).OnElements({"tbody", "tfoot"});
  return AllowAttrs({"valign"})
      .Matching(CellVerticalAlign())
      .OnElements({"tbody", "tfoot"});
}

}  // namespace sanitizer
