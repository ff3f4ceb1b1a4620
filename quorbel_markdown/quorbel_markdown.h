/* quorbel_markdown: Markdown written by users turned into an HTML fragment
   that is safe to show beside other users' content, the same bytes as the
   quorbel_markdown program writes. Plain C (C99 and later) and C++.

     size_t len;
     char *html = quorbel_markdown_render(text, text_len, &len);
     if (html == NULL) ... out of memory ...
     fwrite(html, 1, len, stdout);
     free(html);
*/
#ifndef QUORBEL_MARKDOWN_H
#define QUORBEL_MARKDOWN_H

#include <stddef.h>

#include "quorbel_markdown/export.h"

/* The version of this interface, "MAJOR.MINOR.PATCH". */
#define QUORBEL_MARKDOWN_VERSION "1.0.0"

#ifdef __cplusplus
extern "C" {
#endif

/* Converts the `len` bytes at `text` (any bytes: NUL bytes and invalid UTF-8
   are taken as they are; `text` may be NULL when `len` is 0) and returns the
   sanitized HTML as a NUL-terminated buffer from malloc, which the caller
   releases with free. Stores the length, without the NUL, in *out_len when
   `out_len` is not NULL. Returns NULL only when memory runs out. Safe to
   call from many threads at once. */
QUORBEL_MARKDOWN_API char *quorbel_markdown_render(const char *text,
                                                   size_t len,
                                                   size_t *out_len);

/* The library's version, QUORBEL_MARKDOWN_VERSION as it was when the library
   was built. */
QUORBEL_MARKDOWN_API const char *quorbel_markdown_version(void);

#ifdef __cplusplus
}
#endif

#endif
