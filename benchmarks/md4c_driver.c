/* The yardstick: Markdown on stdin to HTML on stdout with md4c, tables,
 * strikethrough and permissive autolinks on; output written in one piece. */
#include <md4c-html.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct { char* data; size_t size, cap; } buf;

static void grow(buf* b, const char* text, size_t n) {
  if (b->size + n > b->cap) {
    b->cap = (b->size + n) * 2;
    b->data = realloc(b->data, b->cap);
  }
  memcpy(b->data + b->size, text, n);
  b->size += n;
}
static void out(const MD_CHAR* text, MD_SIZE n, void* b) { grow(b, text, n); }

int main(void) {
  buf in = {0}, html = {0};
  char chunk[1 << 16];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, stdin)) > 0) grow(&in, chunk, n);
  md_html(in.data ? in.data : "", (MD_SIZE)in.size, out, &html,
          MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS, 0);
  fwrite(html.data ? html.data : "", 1, html.size, stdout);
  return 0;
}
