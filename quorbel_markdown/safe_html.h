// The product's one configuration of the Markdown engine and the sanitizer:
// the dialect the program accepts (pipe tables, fenced code, bare URLs as
// links, strikethrough, a hard break at every line end, ...), XHTML-style
// output with typographic substitution, and the user-generated-content
// whitelist. Every caller that means "what the program does" calls these.
#pragma once

#include <string>
#include <string_view>

#include "quorbel_markdown/export.h"

namespace quorbel {

// The sanitized HTML fragment for one Markdown document: the program's
// exact output. Any bytes are accepted. Safe to call from many threads.
QUORBEL_MARKDOWN_API std::string RenderSafeHtml(std::string_view markdown);

// RenderSafeHtml for a caller that gives its document up: each stage's
// input is released as soon as the next stage has its bytes, so that a
// large document is held at most twice at a time. `markdown` is left empty.
QUORBEL_MARKDOWN_API std::string RenderSafeHtmlReleasingInput(
    std::string&& markdown);

// The engine's HTML for one document in the same configuration, before the
// sanitizer has seen it. Not safe to show: raw HTML of the input passes.
QUORBEL_MARKDOWN_API std::string RenderUnsanitizedHtml(
    std::string_view markdown);

}  // namespace quorbel
