/* quorbel_markdown: Markdown written by users turned into an HTML fragment
   that is safe to show beside other users' content, the same bytes as the
   quorbel_markdown program writes. Plain C (C99 and later) and C++.

     size_t len;
     char *html = quorbel_markdown_render(text, text_len, &len);
     if (html == NULL) ... out of memory ...
     fwrite(html, 1, len, stdout);
     free(html);

   A site's options (heading ids, an image proxy, ...) go into an options
   object, built once and shared by any number of threads:

     quorbel_markdown_options *o = quorbel_markdown_options_new();
     if (quorbel_markdown_options_set(o, "heading_ids", "true") != 0)
       fprintf(stderr, "%s\n", quorbel_markdown_options_error(o));
     char *html = quorbel_markdown_render_with(o, text, text_len, &len);
     ...
     quorbel_markdown_options_free(o);
*/
#ifndef QUORBEL_MARKDOWN_H
#define QUORBEL_MARKDOWN_H

#include <stddef.h>

#include <quorbel_markdown/text/export.h>

/* The version of this interface, "MAJOR.MINOR.PATCH". */
#define QUORBEL_MARKDOWN_VERSION "2.0.0"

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

/* A site's options; see quorbel_markdown(3) for every name and value, or
   list them with quorbel_markdown_option_count and quorbel_markdown_option_at
   below. */
typedef struct quorbel_markdown_options quorbel_markdown_options;

/* How an option's value is written: "true" or "false"; any text; or tokens
   separated by ASCII white space. */
typedef enum quorbel_markdown_option_kind {
  QUORBEL_MARKDOWN_OPTION_BOOL = 0,
  QUORBEL_MARKDOWN_OPTION_TEXT = 1,
  QUORBEL_MARKDOWN_OPTION_TOKENS = 2
} quorbel_markdown_option_kind;

/* One option, as quorbel_markdown_option_at gives it. The strings are the
   library's own and live as long as it is loaded. */
typedef struct quorbel_markdown_option_info {
  const char *name; /* what quorbel_markdown_options_set takes: "heading_ids" */
  quorbel_markdown_option_kind kind;
  const char *default_value; /* as quorbel_markdown_options_set takes it */
  int secret;          /* non-zero for the image proxy's key: never shown */
  const char *summary; /* one line saying what the option does */
} quorbel_markdown_option_info;

/* The number of options. */
QUORBEL_MARKDOWN_API size_t quorbel_markdown_option_count(void);

/* Option `i`, 0 <= i < quorbel_markdown_option_count(), in an order that
   stays the same within a major version; NULL past the end. */
QUORBEL_MARKDOWN_API const quorbel_markdown_option_info *
quorbel_markdown_option_at(size_t i);

/* What quorbel_markdown_options_set returns. */
#define QUORBEL_MARKDOWN_OK 0
#define QUORBEL_MARKDOWN_UNKNOWN_OPTION 1 /* no option has that name */
#define QUORBEL_MARKDOWN_BAD_VALUE 2      /* the value is refused */
#define QUORBEL_MARKDOWN_NO_MEMORY 3

/* A new options object holding the defaults, which give exactly what
   quorbel_markdown_render gives. NULL when memory runs out. */
QUORBEL_MARKDOWN_API quorbel_markdown_options *quorbel_markdown_options_new(
    void);

/* Sets the option `name` (for example "heading_ids") from the
   NUL-terminated text `value`: "true" or "false" for a boolean, the text
   itself otherwise. Returns QUORBEL_MARKDOWN_OK, or one of the codes above
   and leaves the option as it was; quorbel_markdown_options_error then says
   why. Not to be called while another thread renders with `options`. */
QUORBEL_MARKDOWN_API int quorbel_markdown_options_set(
    quorbel_markdown_options *options, const char *name, const char *value);

/* One line saying what is wrong with `options`: why the last
   quorbel_markdown_options_set failed, or else why the options cannot
   render (an image proxy without its key); "" when nothing is wrong. Valid
   until the next call that changes `options`. Never holds the proxy key. */
QUORBEL_MARKDOWN_API const char *quorbel_markdown_options_error(
    const quorbel_markdown_options *options);

/* The index (for quorbel_markdown_option_at) of the option that
   quorbel_markdown_options_error concerns, or -1 when it concerns none (an
   unknown name, no error). The message is then that option's name, ": "
   and quorbel_markdown_options_error_reason, so a binding can name the
   option in its own spelling. */
QUORBEL_MARKDOWN_API int quorbel_markdown_options_error_option(
    const quorbel_markdown_options *options);

/* quorbel_markdown_options_error without the option's name in front; the
   whole message when it concerns no option. */
QUORBEL_MARKDOWN_API const char *quorbel_markdown_options_error_reason(
    const quorbel_markdown_options *options);

/* Releases `options` (NULL is allowed). */
QUORBEL_MARKDOWN_API void quorbel_markdown_options_free(
    quorbel_markdown_options *options);

/* quorbel_markdown_render with a site's options (NULL: the defaults).
   Returns NULL when memory runs out, or when the options cannot render, as
   quorbel_markdown_options_error then says. Any number of threads may
   render with one options object at once. */
QUORBEL_MARKDOWN_API char *quorbel_markdown_render_with(
    const quorbel_markdown_options *options, const char *text, size_t len,
    size_t *out_len);

/* The library's version, QUORBEL_MARKDOWN_VERSION as it was when the library
   was built. */
QUORBEL_MARKDOWN_API const char *quorbel_markdown_version(void);

#ifdef __cplusplus
}
#endif

#endif
