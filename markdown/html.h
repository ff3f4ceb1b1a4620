// The HTML renderer's public header: an implementation of Renderer that
// writes an HTML fragment (or a complete page), with optional typographic
// substitution; its option bits, string parameters and factories. The class
// itself is private (html_private.h); block output is in html_block.cpp and
// span output in html_span.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <quorbel_markdown/markdown/renderer.h>
#include <quorbel_markdown/text/export.h>

namespace markdown {

// Renderer option bits.
constexpr int RenderSkipHtml = 0x1;            // no raw HTML blocks or tags
constexpr int RenderSkipStyle = 0x2;           // drop raw <style...> tags
constexpr int RenderSkipImages = 0x4;          // no images, no raw <img...>
constexpr int RenderSkipLinks = 0x8;           // links become <tt> text
constexpr int RenderSafelink = 0x10;           // unsafe addresses become <tt>
constexpr int RenderNofollowLinks = 0x20;      // rel="nofollow" on non-relative
constexpr int RenderNoreferrerLinks = 0x40;    // rel="noreferrer" on non-relative
constexpr int RenderHrefTargetBlank = 0x80;    // target="_blank" on non-relative
constexpr int RenderToc = 0x100;               // header ids and a table of contents
constexpr int RenderOmitContents = 0x200;      // with RenderToc: only the table
constexpr int RenderCompletePage = 0x400;      // wrap in a whole HTML page
constexpr int RenderXhtml = 0x800;             // void elements close with " />"
constexpr int RenderSmartypants = 0x1000;      // typographic substitution
constexpr int RenderSmartyFractions = 0x2000;  // any digit fraction as markup
constexpr int RenderSmartyLatexDashes = 0x4000;   // --- em dash, -- en dash
constexpr int RenderSmartyAngledQuotes = 0x8000;  // double quotes as « »
constexpr int RenderFootnoteReturnLinks = 0x10000;  // link back from notes

// String options of the HTML renderer; all empty by default.
struct HtmlRendererParameters {
  std::string AbsolutePrefix;        // put before relative addresses
  std::string FootnoteAnchorPrefix;  // inserted after "fn:" / "fnref:"
  std::string FootnoteReturnLinkContents;  // default "<sup>[return]</sup>"
  std::string HeaderIDPrefix;        // put before every written header id
  std::string HeaderIDSuffix;        // put after every written header id
};

// An HTML renderer with default parameters. `title` and `css` are used only
// for a complete page. One renderer serves one conversion.
QUORBEL_MARKDOWN_API std::unique_ptr<Renderer> NewHtmlRenderer(
    int flags, std::string_view title, std::string_view css);

// An HTML renderer with the given string parameters.
QUORBEL_MARKDOWN_API std::unique_ptr<Renderer> NewHtmlRendererWithParameters(
    int flags, std::string_view title, std::string_view css,
    HtmlRendererParameters renderParameters);

}  // namespace markdown
