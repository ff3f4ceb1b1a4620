// The HTML renderer writing prepared HTML (sanitizer/prepared_html.h): its
// text and the tags the policy keeps as they stand go down in the
// sanitizer's own output form, decided by the sanitizer's own code; the
// author's HTML and the tags the sanitizer still has to check are marked
// untrusted. The sanitizer then reads only those. Internal to the library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "markdown/renderer.h"
#include "sanitizer/policy.h"
#include "sanitizer/prepared_html.h"

namespace markdown {

// Every element the HTML renderer writes, its tags decided once by a policy.
struct PreparedElements {
  // `policy` must outlive this. With `trusting` false every tag is written
  // untrusted, as the HTML renderer writes it: the tags of plain HTML.
  PreparedElements(const sanitizer::Policy& policy, bool trusting);

  // h1 to h6 for `level` 1 to 6.
  const sanitizer::PreparedTag& heading(int level) const {
    return headings[level - 1];
  }

  // Whether every tag here that is written bare is written trusted.
  bool allTrusted() const;

  // The references typography writes, and the escapes of its text ("&amp;",
  // "&lt;", "&gt;"), each with the bytes the sanitizer writes for it; and
  // what it writes for an apostrophe left straight. Only the trusting tags
  // have them.
  struct Reference {
    std::string html;
    std::string prepared;
  };
  std::vector<Reference> typographyReferences;
  std::string apostrophe;
  // The reference of typographyReferences that `html` starts with, if any.
  const Reference* typographyReference(std::string_view html) const {
    if (html.size() < 2 || html[1] < 'a' || html[1] > 'z') return nullptr;
    for (const uint8_t k : referencesByLetter[html[1] - 'a']) {
      if (sameAfterLetter(html, typographyReferences[k].html)) {
        return &typographyReferences[k];
      }
    }
    return nullptr;
  }
  // Whether `text` starts with the reference `name`, whose '&' and first
  // letter it is known to share: a byte loop, as the names are a few bytes
  // long, shorter than a call to compare them.
  static bool sameAfterLetter(std::string_view text, std::string_view name) {
    if (text.size() < name.size()) return false;
    for (size_t i = 2; i < name.size(); ++i) {
      if (text[i] != name[i]) return false;
    }
    return true;
  }
  // Indexes into typographyReferences by the letter after the '&'.
  std::vector<uint8_t> referencesByLetter[26];

  const sanitizer::Policy& policy;
  // For start tags with attributes; only the trusting tags have them.
  std::unique_ptr<const sanitizer::PreparedTagRules> tagRules;
  sanitizer::PreparedTag a, blockquote, br, code, del, div, em, hr, li, ol, p,
      pre, strong, sub, sup, table, tbody, td, th, thead, tr, tt, ul;
  sanitizer::PreparedTag headings[6];
};

// What a prepared HTML renderer has written so far, for the sanitizer
// (sanitizer::PreparedStream).
struct PreparedState {
  // It writes plain HTML; the sanitizer clears it where the plain HTML has
  // left no token open, and the renderer goes back to prepared HTML.
  bool switched = false;
  // The sanitizer must read it: it wrote untrusted HTML (the author's, or a
  // tag of its own the sanitizer must decide on), an id that must not
  // repeat, or a link inside a link. Until then the output is its own
  // sanitized form, and every top-level block leaves no element open.
  bool mustRead = false;
};

// An HTML renderer with `flags` that writes prepared HTML with the tags of
// `elements`, and keeps `state`. Where the author's HTML would run on into
// what follows it, it switches to plain HTML with the tags of
// `plainElements` for the rest of the document. All three must outlive it.
// The flags that make the renderer escape its own output again or move it
// (RenderSkipLinks, RenderSafelink, RenderToc, RenderCompletePage) are not
// taken: std::invalid_argument. One renderer serves one conversion.
std::unique_ptr<Renderer> NewPreparedHtmlRenderer(
    int flags, const PreparedElements& elements,
    const PreparedElements& plainElements, PreparedState& state);

}  // namespace markdown
