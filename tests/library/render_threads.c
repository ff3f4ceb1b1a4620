/* Renders documents through the C interface from several threads at once
   and compares every result with the program's bytes.

     render_threads THREADS DOC EXPECTED [DOC EXPECTED ...]

   Exits 0 when every result matched, 1 naming the first mismatch. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quorbel_markdown.h>

enum { kRounds = 3 };

struct bytes {
  char *data;
  size_t len;
};

struct task {
  size_t first; /* each thread starts at another document */
  int failed;
};

/* Filled by main before the first pthread_create and only read afterwards, so the threads share
   these without a lock. docs[k] pairs with expected[k]. */
static struct bytes *docs;
static struct bytes *expected;
static size_t ndocs;

static struct bytes read_file(const char *path) {
  struct bytes b = {NULL, 0};
  FILE *f = fopen(path, "rb");
  size_t cap = 0, n;
  if (f == NULL) {
    perror(path);
    exit(2);
  }
  do {
    /* Growing before the read keeps cap - b.len above zero, so a count of 0 from fread means the
       end or an error, never a full buffer. A 4096-byte file fills the first buffer, grows it to
       8192, then reads 0. */
    if (b.len == cap) {
      cap = cap ? 2 * cap : 4096;
      b.data = realloc(b.data, cap);
      if (b.data == NULL) exit(2);
    }
    n = fread(b.data + b.len, 1, cap - b.len, f);
    b.len += n;
  } while (n > 0);
  fclose(f);
  return b;
}

static void *run(void *arg) {
  struct task *t = arg;
  size_t round, i;
  for (round = 0; round < kRounds; ++round) {
    for (i = 0; i < ndocs; ++i) {
      /* With 3 documents, the thread with first 7 visits 1, 2, 0 in each round. */
      size_t k = (t->first + i) % ndocs, len = 0;
      char *html = quorbel_markdown_render(docs[k].data, docs[k].len, &len);
      /* The order matters: the null check guards html[len], and equal lengths keep memcmp inside
         the expected buffer. */
      if (html == NULL || len != expected[k].len || html[len] != '\0' ||
          memcmp(html, expected[k].data, len) != 0) {
        if (!t->failed) fprintf(stderr, "document %zu differs from the program's bytes\n", k + 1);
        t->failed = 1;
      }
      /* Each render hands back its own buffer, which the caller must free, mismatch or not. */
      free(html);
    }
  }
  return NULL;
}

int main(int argc, char **argv) {
  int nthreads, failed = 0, i;
  pthread_t *threads;
  struct task *tasks;
  /* Program name, thread count and whole pairs make argc even: two pairs give 6, hence ndocs 2. */
  if (argc < 4 || argc % 2 != 0 || (nthreads = atoi(argv[1])) < 1) {
    fputs("usage: render_threads THREADS DOC EXPECTED [DOC EXPECTED ...]\n", stderr);
    return 2;
  }
  if (strcmp(quorbel_markdown_version(), QUORBEL_MARKDOWN_VERSION) != 0) {
    fprintf(stderr, "library version %s, header version %s\n",
            quorbel_markdown_version(), QUORBEL_MARKDOWN_VERSION);
    return 1;
  }
  ndocs = (size_t)(argc - 2) / 2;
  docs = calloc(ndocs, sizeof *docs);
  expected = calloc(ndocs, sizeof *expected);
  threads = calloc((size_t)nthreads, sizeof *threads);
  tasks = calloc((size_t)nthreads, sizeof *tasks);
  if (!docs || !expected || !threads || !tasks) return 2;
  for (i = 0; i < (int)ndocs; ++i) {
    docs[i] = read_file(argv[2 + 2 * i]);
    expected[i] = read_file(argv[3 + 2 * i]);
  }
  for (i = 0; i < nthreads; ++i) {
    tasks[i].first = (size_t)i * 7;
    if (pthread_create(&threads[i], NULL, run, &tasks[i]) != 0) return 2;
  }
  for (i = 0; i < nthreads; ++i) {
    /* A task's failed flag is read only after its thread has been joined, so no write to it can
       still be under way. */
    pthread_join(threads[i], NULL);
    failed |= tasks[i].failed;
  }
  if (!failed) printf("%zu documents, %d threads, %d rounds: all equal\n", ndocs, nthreads, kRounds);
  return failed;
}
