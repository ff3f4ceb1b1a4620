/* For the tests: the program's conversion with site options, through the C
   interface. Reads standard input, writes the result to standard output.
     render_with [NAME=VALUE ...] < doc.md
   A refused option or inconsistent options: the reason on standard error,
   status 2. Not installed: the program itself takes no options. */
#include <quorbel_markdown.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv) {
  quorbel_markdown_options *options = quorbel_markdown_options_new();
  if (options == NULL) return 3;
  for (int i = 1; i < argc; ++i) {
    char *eq = strchr(argv[i], '=');
    if (eq == NULL) {
      fprintf(stderr, "render_with: expected NAME=VALUE, not %s\n", argv[i]);
      return 2;
    }
    *eq = '\0';
    if (quorbel_markdown_options_set(options, argv[i], eq + 1) != 0) {
      fprintf(stderr, "render_with: %s\n", quorbel_markdown_options_error(options));
      return 2;
    }
  }
  if (quorbel_markdown_options_error(options)[0] != '\0') {
    fprintf(stderr, "render_with: %s\n", quorbel_markdown_options_error(options));
    return 2;
  }
  size_t size = 0, capacity = 1 << 16;
  char *input = malloc(capacity);
  size_t got;
  while (input != NULL && (got = fread(input + size, 1, capacity - size, stdin)) > 0) {
    size += got;
    if (size == capacity) input = realloc(input, capacity *= 2);
  }
  if (input == NULL) return 3;
  size_t len = 0;
  char *html = quorbel_markdown_render_with(options, input, size, &len);
  if (html == NULL) return 3;
  fwrite(html, 1, len, stdout);
  free(html);
  free(input);
  quorbel_markdown_options_free(options);
  return 0;
}
