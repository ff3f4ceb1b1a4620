/* Documents per second in process: the installed library's
 * quorbel_markdown_render against md4c's md_html (tables, strikethrough and
 * permissive autolinks, as md4c_driver.c), each called on one document at a
 * time, as a site that embeds a converter calls it on posts.
 *
 *   in_process ROUNDS FILE...
 *
 * Reads every FILE into memory first, then in each round converts all of
 * them once with each library, in turn (which goes first alternates), and
 * takes each pass's CPU time from the thread's clock. Both sides hand the
 * caller a fresh malloc'd result, which the caller frees, as
 * quorbel_markdown_render does. Prints, for all documents and for those
 * under 8 KB, the medians of documents per second and of the ratio
 * (md4c's time over ours: above 1.0 the library, which also sanitizes, is
 * the faster). */
#define _POSIX_C_SOURCE 200809L
#include <md4c-html.h>
#include <quorbel_markdown.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { SMALL = 8 * 1024 };

typedef struct { char *data; size_t size, cap; } buffer;

static void append(buffer *b, const char *text, size_t n) {
  if (b->size + n > b->cap) {
    b->cap = (b->size + n) * 2;
    b->data = realloc(b->data, b->cap);
    if (b->data == NULL) { perror("realloc"); exit(1); }
  }
  memcpy(b->data + b->size, text, n);
  b->size += n;
}
static void md4c_out(const MD_CHAR *text, MD_SIZE n, void *b) { append(b, text, n); }

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

static buffer *documents;
static int count;
static size_t checksum;  /* keeps the results observable */

/* CPU seconds to convert every document (only the small ones when `small`). */
static double pass_ours(int small) {
  double start = now();
  for (int i = 0; i < count; i++) {
    if (small && documents[i].size >= SMALL) continue;
    size_t len;
    char *html = quorbel_markdown_render(documents[i].data, documents[i].size, &len);
    if (html == NULL) { fputs("quorbel_markdown_render failed\n", stderr); exit(1); }
    checksum += len;
    free(html);
  }
  return now() - start;
}

static double pass_md4c(int small) {
  double start = now();
  for (int i = 0; i < count; i++) {
    if (small && documents[i].size >= SMALL) continue;
    buffer html = {0};
    md_html(documents[i].data, (MD_SIZE)documents[i].size, md4c_out, &html,
            MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS, 0);
    checksum += html.size;
    free(html.data);
  }
  return now() - start;
}

static int by_value(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}
static double median(double *v, int n) {
  qsort(v, n, sizeof *v, by_value);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static void measure(const char *label, int small, int rounds) {
  int n = 0;
  size_t bytes = 0;
  for (int i = 0; i < count; i++)
    if (!small || documents[i].size < SMALL) n++, bytes += documents[i].size;
  double *ours = malloc(rounds * sizeof *ours), *theirs = malloc(rounds * sizeof *theirs),
         *ratio = malloc(rounds * sizeof *ratio);
  pass_ours(small);  /* warm the caches and the library's one-time set-up */
  pass_md4c(small);
  for (int r = 0; r < rounds; r++) {
    if (r % 2 == 0) {
      ours[r] = pass_ours(small);
      theirs[r] = pass_md4c(small);
    } else {
      theirs[r] = pass_md4c(small);
      ours[r] = pass_ours(small);
    }
    ratio[r] = theirs[r] / ours[r];
  }
  double r_min = ratio[0], r_max = ratio[0];
  for (int r = 1; r < rounds; r++) {
    if (ratio[r] < r_min) r_min = ratio[r];
    if (ratio[r] > r_max) r_max = ratio[r];
  }
  printf("%-22s %5d documents %6.1f MB  quorbel_markdown %8.0f/s  md4c %8.0f/s  "
         "ratio %.2f (min %.2f, max %.2f)\n",
         label, n, bytes / 1e6, n / median(ours, rounds), n / median(theirs, rounds),
         median(ratio, rounds), r_min, r_max);
  free(ours), free(theirs), free(ratio);
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fputs("usage: in_process ROUNDS FILE...\n", stderr);
    return 2;
  }
  int rounds = atoi(argv[1]);
  if (rounds < 1) rounds = 1;
  count = argc - 2;
  documents = calloc(count, sizeof *documents);
  for (int i = 0; i < count; i++) {
    FILE *f = fopen(argv[i + 2], "rb");
    if (f == NULL) { perror(argv[i + 2]); return 1; }
    char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) append(&documents[i], chunk, n);
    fclose(f);
  }
  measure("all documents", 0, rounds);
  measure("documents under 8 KB", 1, rounds);
  return checksum == 0;
}
