/* utf8proc_category and utf8proc_tolower for the WebAssembly module, from
   the tables generate.c makes with utf8proc itself (see there). utf8proc's
   own two functions are compiled under other names (dependencies.cmake),
   so its full property tables stay out of the module; unicode_check.c
   shows the answers are the same at every code point. */
#include "utf8proc.h"

#include "unicode_tables.h"

utf8proc_category_t utf8proc_category(utf8proc_int32_t c) {
  if (c < 0 || c >= 0x110000) return UTF8PROC_CATEGORY_CN;
  return (utf8proc_category_t)qm_category_blocks[qm_category_block[c >> 8] * 256 + (c & 0xFF)];
}

utf8proc_int32_t utf8proc_tolower(utf8proc_int32_t c) {
  int low = 0, high = QM_LOWER_COUNT;
  while (low < high) {
    int mid = (low + high) / 2;
    if (qm_lower_from[mid] < c) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low < QM_LOWER_COUNT && qm_lower_from[low] == c ? qm_lower_to[low] : c;
}
