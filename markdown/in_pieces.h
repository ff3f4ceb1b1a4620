// The engine's entries for a caller that takes the output as it is
// written, block by block. Internal to the library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "markdown/function_ref.h"
#include "markdown/markdown.h"
#include "markdown/renderer.h"

namespace markdown {

// Takes the engine's output as it is written: called with the bytes not yet
// taken, returns how many of them, from the front, it took.
using OutputTaker = FunctionRef<size_t(std::string_view)>;

// Edits the engine's output where it stands: called with the whole buffer,
// it may rewrite any bytes but the last (renderers look back at it between
// blocks).
using OutputEditor = FunctionRef<void(std::string&)>;

// Markdown for a caller that takes the output block by block, so that the
// whole of it never has to exist at once and the engine's buffer is used
// again while it is still in the cache. After a top-level block, once some
// kilobytes are waiting, `take` gets what it has not taken yet, the last
// byte written excepted (renderers look back at it between blocks); the
// bytes not taken by the end are returned. For a renderer whose
// DocumentFooter only appends: the HTML renderer without its table of
// contents.
std::string MarkdownInPieces(std::string_view input, Renderer* renderer,
                             int extensions, const LaterGrowth& growth,
                             OutputTaker take);
// MarkdownInPieces for a caller that gives its input up (see
// MarkdownReleasingInput).
std::string MarkdownInPiecesReleasingInput(std::string&& input,
                                           Renderer* renderer, int extensions,
                                           const LaterGrowth& growth,
                                           OutputTaker take);

// Markdown for a caller that edits the output as it is written: after every
// top-level block, `edit` gets the buffer, and what it leaves there is part
// of the result. For the same renderers as MarkdownInPieces.
std::string MarkdownEditedAsWritten(std::string_view input, Renderer* renderer,
                                    int extensions, const LaterGrowth& growth,
                                    OutputEditor edit);
// MarkdownEditedAsWritten for a caller that gives its input up.
std::string MarkdownEditedAsWrittenReleasingInput(std::string&& input,
                                                  Renderer* renderer,
                                                  int extensions,
                                                  const LaterGrowth& growth,
                                                  OutputEditor edit);

}  // namespace markdown
