// The HTML renderer writing prepared HTML (sanitizer/prepared_html.h): its
// text and the tags the policy keeps as they stand go down in the
// sanitizer's own output form, decided by the sanitizer's own code; the
// author's HTML and the tags the sanitizer still has to check are marked
// untrusted. The sanitizer then reads only those. Internal to the library.
#pragma once

#include <memory>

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

  const sanitizer::Policy& policy;
  sanitizer::PreparedTag a, blockquote, br, code, del, em, hr, li, ol, p, pre,
      strong, sup, table, tbody, td, th, thead, tr, tt, ul;
  sanitizer::PreparedTag headings[6];
};

// An HTML renderer with `flags` that writes prepared HTML with the tags of
// `elements`. Where the author's HTML would run on into what follows it, it
// switches to plain HTML with the tags of `plainElements` for the rest of
// the document and sets `switched`. All three must outlive it. The flags
// that make the renderer escape its own output again or move it
// (RenderSkipLinks, RenderSafelink, RenderToc, RenderCompletePage) are not
// taken: std::invalid_argument. One renderer serves one conversion.
std::unique_ptr<Renderer> NewPreparedHtmlRenderer(
    int flags, const PreparedElements& elements,
    const PreparedElements& plainElements, bool& switched);

}  // namespace markdown
