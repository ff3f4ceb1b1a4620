// The Markdown engine's public entry. It drives any Renderer; the HTML one
// is in markdown/html.h:
//
//   auto renderer = markdown::NewHtmlRenderer(flags, "", "");
//   std::string html = markdown::Markdown(input, renderer.get(), extensions);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <quorbel_markdown/markdown/renderer.h>
#include <quorbel_markdown/text/export.h>

namespace markdown {

// Extension bits; other bits are ignored.
constexpr int ExtNoIntraEmphasis = 0x1;     // single emphasis never closes inside a word
constexpr int ExtTables = 0x2;              // pipe tables
constexpr int ExtFencedCode = 0x4;          // ``` and ~~~ code blocks
constexpr int ExtAutolink = 0x8;            // bare URLs become links
constexpr int ExtStrikethrough = 0x10;      // ~~struck~~
constexpr int ExtLaxHtmlBlocks = 0x20;      // no blank line needed after HTML blocks
constexpr int ExtSpaceHeaders = 0x40;       // "# x" needs the space
constexpr int ExtHardLineBreak = 0x80;      // every line feed is a line break
constexpr int ExtTabSizeEight = 0x100;      // tab stops every 8 columns
constexpr int ExtFootnotes = 0x200;         // [^note] references and definitions
constexpr int ExtNoEmptyLineBeforeBlock = 0x400;  // lists, quotes, code end paragraphs
constexpr int ExtHeaderIds = 0x800;         // "# Title {#id}"
constexpr int ExtTitleblock = 0x1000;       // "% title" block
constexpr int ExtAutoHeaderIds = 0x2000;    // header ids made from header text

// What the stages after the engine add to constructs that a document can
// have written again and again, so that the engine's expansion budgets pay
// for it too and stay a bound on the final output. Zero: nothing is added.
struct LaterGrowth {
  // Per use of a link reference as an image: this many bytes plus the
  // address's cost once more (an image proxy writes a fixed part and the
  // address hex-encoded).
  size_t perReferenceImage = 0;
  // Per footnote written in the list at the end (ids made longer, say).
  size_t perFootnote = 0;
};

// Converts one Markdown document with `renderer` and the given extension
// bits. Returns the renderer's output; empty when `renderer` is null.
QUORBEL_MARKDOWN_API std::string Markdown(std::string_view input,
                                          Renderer* renderer, int extensions,
                                          const LaterGrowth& growth = {});

// Markdown for a caller that gives its input up: the input's storage is
// released once the first pass has read it, so that a large document is not
// held twice while it is rendered. `input` is left empty.
QUORBEL_MARKDOWN_API std::string MarkdownReleasingInput(
    std::string&& input, Renderer* renderer, int extensions,
    const LaterGrowth& growth = {});

}  // namespace markdown
