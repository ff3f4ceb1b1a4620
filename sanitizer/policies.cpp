// Ready-made policies.
#include "sanitizer/policies.h"

#include "sanitizer/helpers.h"

namespace sanitizer {

// The same three schemes that AllowStandardURLs permits. The overload below does not call that
// method, so a change to one list does not reach the other.
Policy UGCPolicy() { return UGCPolicy({"mailto", "http", "https"}); }

Policy UGCPolicy(const std::vector<std::string>& urlSchemes) {
  static const Pattern open = compilePattern("(?i)^|open$");
  static const Pattern coords = compilePattern("^([0-9]+,){2}(,[0-9]+)*$");
  static const Pattern shape = compilePattern("(?i)^default|circle|rect|poly$");

  Policy p = NewPolicy();
  // Enters dir, lang, id and title as global attributes. class is not among them, since
  // AllowStyling is not called.
  p.AllowStandardAttributes();
  // The standard URL rules, with the caller's schemes.
  p.RequireParseableURLs(true);
  // These calls are spelled out because AllowStandardURLs would add mailto, http and https to
  // whatever list the caller gave.
  p.AllowRelativeURLs(true);
  p.AllowURLSchemes(urlSchemes);
  p.RequireNoFollowOnLinks(true);

  // Sections.
  p.AllowElements({"article", "aside"});
  // OnElements also enters details as an allowed element, so it needs no AllowElements call.
  p.AllowAttrs({"open"}).Matching(open).OnElements({"details"});
  p.AllowElements({"figure"});
  p.AllowElements({"section"});
  p.AllowElements({"summary"});

  // Headings.
  p.AllowElements({"h1", "h2", "h3", "h4", "h5", "h6"});
  p.AllowElements({"hgroup"});

  // Grouping.
  p.AllowAttrs({"cite"}).OnElements({"blockquote"});
  p.AllowElements({"br", "div", "hr", "p", "span", "wbr"});

  // Links and image maps.
  p.AllowAttrs({"href"}).OnElements({"a"});
  p.AllowAttrs({"alt"}).Matching(Paragraph()).OnElements({"area"});
  p.AllowAttrs({"coords"}).Matching(coords).OnElements({"area"});
  p.AllowAttrs({"href"}).OnElements({"area"});
  p.AllowAttrs({"rel"}).Matching(SpaceSeparatedTokens()).OnElements({"area"});
  p.AllowAttrs({"shape"}).Matching(shape).OnElements({"area"});

  // Text-level semantics.
  p.AllowElements({"abbr", "acronym", "cite", "code", "dfn", "em",
                   "figcaption", "mark", "s", "samp", "strong", "sub", "sup",
                   "var"});
  p.AllowAttrs({"cite"}).OnElements({"q"});
  p.AllowAttrs({"datetime"}).Matching(ISO8601()).OnElements({"time"});
  p.AllowElements({"b", "i", "pre", "small", "strike", "tt", "u"});
  // dir is already global with this same pattern. This line matters because it enters bdi and bdo
  // as elements.
  p.AllowAttrs({"dir"}).Matching(Direction()).OnElements({"bdi", "bdo"});
  p.AllowElements({"rp", "rt", "ruby"});

  // Edits.
  p.AllowAttrs({"cite"}).Matching(Paragraph()).OnElements({"del", "ins"});
  p.AllowAttrs({"datetime"}).Matching(ISO8601()).OnElements({"del", "ins"});

  // The list and table bundles add no URL schemes, so they can be called whole, unlike
  // AllowImages.
  p.AllowLists();
  p.AllowTables();

  // Gauges.
  p.AllowAttrs({"value", "min", "max", "low", "high", "optimum"})
      .Matching(Number())
      .OnElements({"meter"});
  p.AllowAttrs({"value", "max"}).Matching(Number()).OnElements({"progress"});

  // Images, as AllowImages without its standard URL schemes.
  p.allowImageAttributes();
  return p;
}

}  // namespace sanitizer
