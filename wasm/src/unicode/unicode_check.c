/* For the tests (wasm/test/node/unicode.test.mjs): a module holding both
   the compact utf8proc_category and utf8proc_tolower and utf8proc's own,
   which compares them at every code point and on both sides of the range. */
#include "utf8proc.h"

utf8proc_category_t qm_full_utf8proc_category(utf8proc_int32_t c);
utf8proc_int32_t qm_full_utf8proc_tolower(utf8proc_int32_t c);

/* The first value at which they differ, or -1 when they agree on all. The
   count of code points compared is stored at *compared. */
__attribute__((used, visibility("default")))
long long qm_unicode_first_difference(int *compared) {
  static const utf8proc_int32_t edges[] = {-2147483647 - 1, -1, 0x110000, 0x7FFFFFFF};
  int count = 0;
  for (utf8proc_int32_t c = 0; c < 0x110000; ++c, ++count) {
    if (utf8proc_category(c) != qm_full_utf8proc_category(c) ||
        utf8proc_tolower(c) != qm_full_utf8proc_tolower(c)) {
      return c;
    }
  }
  for (unsigned i = 0; i < sizeof edges / sizeof edges[0]; ++i, ++count) {
    const utf8proc_int32_t c = edges[i];
    if (utf8proc_category(c) != qm_full_utf8proc_category(c) ||
        utf8proc_tolower(c) != qm_full_utf8proc_tolower(c)) {
      return c;
    }
  }
  *compared = count;
  return -1;
}
