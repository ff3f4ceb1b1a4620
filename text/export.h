/* Marks the declarations that the shared library exports. The library is
   built with hidden visibility, so everything not marked stays internal and
   the engine's helpers never clash with a host program's symbols. Plain C,
   because the C interface uses it too. */
#ifndef QUORBEL_MARKDOWN_EXPORT_H
#define QUORBEL_MARKDOWN_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define QUORBEL_MARKDOWN_API __attribute__((visibility("default")))
#else
#define QUORBEL_MARKDOWN_API
#endif

#endif
