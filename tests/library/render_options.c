/* A site's options through the C interface. First how the interface
   refuses (unknown names, bad values, an image proxy without its key), then
   documents rendered from several threads at once with one shared options
   object, every result compared with the expected bytes.

     render_options THREADS OPTIONS_FILE DOC EXPECTED [DOC EXPECTED ...]

   OPTIONS_FILE holds NAME=VALUE lines, as the test tool render_with takes
   them. Exits 0 when all is as expected, 1 naming the first difference. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <quorbel_markdown.h>

/* Checks that refused settings leave an options object rendering like the defaults, then renders a
   set of documents from many threads against one read-only options object. The single-threaded
   checks run first and count mismatches in a global that main turns into the exit status. main
   then fills the shared pointer, the documents and the expected bytes before it starts a thread,
   and the threads only read them. Each thread records its result in its own task, which main adds
   up after joining, so no lock is needed. The options object is freed only after the last join. */
enum { kRounds = 3 };

struct bytes {
  char *data;
  size_t len;
};

/* One per thread. Only that thread writes failed while it runs, and main reads it after the join.
   first may be larger than the number of documents, since run reduces it modulo ndocs. */
struct task {
  size_t first; /* each thread starts at another document */
  int failed;
};

static const quorbel_markdown_options *shared;
static struct bytes *docs;
static struct bytes *expected;
static size_t ndocs;
static int failures;

static void failed(const char *what, const char *detail) {
  fprintf(stderr, "%s: %s\n", what, detail);
  ++failures;
}

/* Reads to the end in binary mode and adds a NUL that len does not count, so the data serves both
   as counted bytes and as a C string. An empty file still gives an allocated buffer holding just
   the NUL. The caller frees data. */
static struct bytes read_file(const char *path) {
  struct bytes b = {NULL, 0};
  FILE *f = fopen(path, "rb");
  size_t cap = 0, n;
  if (f == NULL) {
    perror(path);
    exit(2);
  }
  do {
    /* Growing while len + 1 reaches cap keeps a byte for the NUL and at least one byte to read
       into. fread is therefore never asked for zero bytes, which would look like the end of the
       file. With cap 4096 the first read takes up to 4095 bytes; if it fills them, cap becomes
       8192 and the next read takes up to 4096. */
    if (b.len + 1 >= cap) {
      cap = cap ? 2 * cap : 4096;
      b.data = realloc(b.data, cap);
      if (b.data == NULL) exit(2);
    }
    n = fread(b.data + b.len, 1, cap - 1 - b.len, f);
    b.len += n;
  } while (n > 0);
  b.data[b.len] = '\0';
  fclose(f);
  return b;
}

/* Whether rendering `text` with `options` gives exactly what
   quorbel_markdown_render gives. */
static int renders_defaults(const quorbel_markdown_options *options, const char *text) {
  size_t a_len = 0, b_len = 0;
  char *a = quorbel_markdown_render_with(options, text, strlen(text), &a_len);
  char *b = quorbel_markdown_render(text, strlen(text), &b_len);
  /* The lengths are compared before memcmp, so neither buffer is read past its end. A NULL from
     either call counts as different, even when both are NULL. */
  int same = a != NULL && b != NULL && a_len == b_len && memcmp(a, b, a_len) == 0;
  free(a);
  free(b);
  return same;
}

static const char kSample[] =
    "# Title\n\n\"Quoted\" [link](https://example.org/) ![image](http://img.example/i.png)\n"
    "line\nbreak[^n]\n\n[^n]: note\n";

/* Each refused setting: its code, a one-line message naming what was wrong,
   and the object left as it was. */
static void check_refusals(void) {
  /* Static storage starts as zeros, so the bytes left after the fills below already end both
     strings. The table can take their addresses before they are filled. */
  static char long_prefix[34], long_proxy[110];
  /* For list values, named is the refused word rather than the option, as with "bookmark" in
     link_rel, so the message has to point at the exact item. */
  struct refusal {
    const char *name, *value;
    int code;
    const char *named; /* the message holds this */
  } cases[] = {
      {"no_such_option", "true", QUORBEL_MARKDOWN_UNKNOWN_OPTION, "no_such_option"},
      {"Heading_Ids", "true", QUORBEL_MARKDOWN_UNKNOWN_OPTION, "Heading_Ids"},
      {"heading_ids", "yes", QUORBEL_MARKDOWN_BAD_VALUE, "heading_ids"},
      {"hard_breaks", "", QUORBEL_MARKDOWN_BAD_VALUE, "hard_breaks"},
      {"id_prefix", "user content", QUORBEL_MARKDOWN_BAD_VALUE, "id_prefix"},
      {"id_prefix", long_prefix, QUORBEL_MARKDOWN_BAD_VALUE, "id_prefix"},
      {"link_rel", "nofollow bookmark", QUORBEL_MARKDOWN_BAD_VALUE, "bookmark"},
      {"url_schemes", "https javascript", QUORBEL_MARKDOWN_BAD_VALUE, "javascript"},
      {"url_schemes", "http DATA", QUORBEL_MARKDOWN_BAD_VALUE, "DATA"},
      {"image_proxy", "ftp://proxy.example", QUORBEL_MARKDOWN_BAD_VALUE, "image_proxy"},
      {"image_proxy", long_proxy, QUORBEL_MARKDOWN_BAD_VALUE, "image_proxy"},
  };
  size_t i;
  memset(long_prefix, 'x', 33);
  strcpy(long_proxy, "https://proxy.example/");
  memset(long_proxy + strlen(long_proxy), 'p', 101 - strlen(long_proxy));
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* A new object for each case keeps one refusal from hiding or causing another. */
    quorbel_markdown_options *o = quorbel_markdown_options_new();
    const char *message;
    int code;
    if (o == NULL) exit(2);
    code = quorbel_markdown_options_set(o, cases[i].name, cases[i].value);
    message = quorbel_markdown_options_error(o);
    if (code != cases[i].code) {
      fprintf(stderr, "%s=%s: code %d, expected %d\n", cases[i].name, cases[i].value, code, cases[i].code);
      ++failures;
    } else if (message[0] == '\0' || strchr(message, '\n') != NULL || strstr(message, cases[i].named) == NULL) {
      fprintf(stderr, "%s=%s: message \"%s\" is not one line naming %s\n", cases[i].name, cases[i].value, message,
              cases[i].named);
      ++failures;
    } else if (!renders_defaults(o, kSample)) {
      failed("a refused value changed the options", cases[i].name);
    }
    quorbel_markdown_options_free(o);
  }
}

/* A proxy without its key is reported and does not render; with the key it
   renders through the proxy; no message ever holds the key. */
static void check_proxy_key(void) {
  static const char kKey[] = "the-secret-key";
  quorbel_markdown_options *o = quorbel_markdown_options_new();
  /* Starts at a value other than 0 so that the check after the failed render proves the call
     itself set the length to 0. */
  size_t len = 99;
  char *html;
  if (o == NULL) exit(2);
  if (quorbel_markdown_options_set(o, "image_proxy", "https://proxy.example/img") != QUORBEL_MARKDOWN_OK) {
    failed("a valid proxy was refused", quorbel_markdown_options_error(o));
  }
  /* Setting the proxy alone succeeds; the missing partner shows up only in the error text. That is
     why read_options asks for the error once more after its last line. */
  if (strstr(quorbel_markdown_options_error(o), "image_proxy_key") == NULL) {
    failed("a proxy without its key is not reported", quorbel_markdown_options_error(o));
  }
  html = quorbel_markdown_render_with(o, kSample, strlen(kSample), &len);
  if (html != NULL || len != 0) failed("a proxy without its key renders", html ? html : "(length set)");
  free(html);

  if (quorbel_markdown_options_set(o, "image_proxy_key", kKey) != QUORBEL_MARKDOWN_OK ||
      quorbel_markdown_options_error(o)[0] != '\0') {
    failed("the key does not complete the proxy", quorbel_markdown_options_error(o));
  }
  html = quorbel_markdown_render_with(o, kSample, strlen(kSample), &len);
  if (html == NULL || strstr(html, "src=\"https://proxy.example/img/") == NULL || strstr(html, "img.example") != NULL) {
    failed("the image does not go through the proxy", html ? html : "(NULL)");
  }
  free(html);

  if (quorbel_markdown_options_set(o, "image_proxy", "not a proxy") != QUORBEL_MARKDOWN_BAD_VALUE) {
    failed("a bad proxy was taken", quorbel_markdown_options_error(o));
  }
  if (strstr(quorbel_markdown_options_error(o), kKey) != NULL) {
    failed("a message holds the proxy's key", quorbel_markdown_options_error(o));
  }
  quorbel_markdown_options_free(o);

  o = quorbel_markdown_options_new();
  if (o == NULL) exit(2);
  quorbel_markdown_options_set(o, "image_proxy_key", kKey);
  if (strstr(quorbel_markdown_options_error(o), "image_proxy") == NULL ||
      strstr(quorbel_markdown_options_error(o), kKey) != NULL) {
    failed("a key without a proxy is not reported, or the message holds it", quorbel_markdown_options_error(o));
  }
  quorbel_markdown_options_free(o);

  /* No options object: the defaults. */
  if (!renders_defaults(NULL, kSample)) failed("NULL options", "not the defaults");
  o = quorbel_markdown_options_new();
  if (o == NULL) exit(2);
  if (!renders_defaults(o, kSample)) failed("a new options object", "not the defaults");
  quorbel_markdown_options_free(o);
}

/* Sets every NAME=VALUE line of `path`; exits on a refusal. */
static quorbel_markdown_options *read_options(const char *path) {
  struct bytes text = read_file(path);
  quorbel_markdown_options *o = quorbel_markdown_options_new();
  char *line = text.data, *next;
  if (o == NULL) exit(2);
  /* Splits the buffer in place. The newline becomes a NUL before the line is examined, so an empty
     string inside the loop is a blank line, while one in the loop condition is the end of the
     text. A last line without a newline leaves next NULL, which also ends the loop. */
  for (; line != NULL && *line != '\0'; line = next) {
    char *eq;
    next = strchr(line, '\n');
    if (next != NULL) *next++ = '\0';
    if (*line == '\0' || *line == '#') continue;
    /* Splits at the first '=', so a value may hold more of them: "a=b=c" sets a to "b=c". */
    eq = strchr(line, '=');
    if (eq == NULL) {
      fprintf(stderr, "%s: not NAME=VALUE: %s\n", path, line);
      exit(2);
    }
    *eq = '\0';
    if (quorbel_markdown_options_set(o, line, eq + 1) != QUORBEL_MARKDOWN_OK) {
      fprintf(stderr, "%s: %s\n", path, quorbel_markdown_options_error(o));
      exit(1);
    }
  }
  if (quorbel_markdown_options_error(o)[0] != '\0') {
    fprintf(stderr, "%s: %s\n", path, quorbel_markdown_options_error(o));
    exit(1);
  }
  free(text.data);
  return o;
}

static void *run(void *arg) {
  struct task *t = arg;
  size_t round, i;
  for (round = 0; round < kRounds; ++round) {
    for (i = 0; i < ndocs; ++i) {
      /* Goes through every document once per round, wrapping at the end. With 5 documents, thread
         1 has first = 7 and takes indexes 2, 3, 4, 0, 1. main requires at least one document, so
         the modulus is never 0. */
      size_t k = (t->first + i) % ndocs, len = 0;
      char *html = quorbel_markdown_render_with(shared, docs[k].data, docs[k].len, &len);
      /* The order matters: html[len] is looked at only once the length matches, and checks that a
         NUL follows the counted bytes. */
      if (html == NULL || len != expected[k].len || html[len] != '\0' ||
          memcmp(html, expected[k].data, len) != 0) {
        if (!t->failed) fprintf(stderr, "document %zu differs from the expected bytes\n", k + 1);
        t->failed = 1;
      }
      free(html);
    }
  }
  return NULL;
}

int main(int argc, char **argv) {
  int nthreads, i;
  pthread_t *threads;
  struct task *tasks;
  quorbel_markdown_options *options;
  /* The program name, two fixed arguments and pairs make argc odd and at least 5. atoi gives 0 for
     text that is not a number, which is refused as well; it runs only after argc shows that
     argv[1] exists. */
  if (argc < 5 || argc % 2 != 1 || (nthreads = atoi(argv[1])) < 1) {
    fputs("usage: render_options THREADS OPTIONS_FILE DOC EXPECTED [DOC EXPECTED ...]\n", stderr);
    return 2;
  }
  check_refusals();
  check_proxy_key();

  shared = options = read_options(argv[2]);
  ndocs = (size_t)(argc - 3) / 2;
  docs = calloc(ndocs, sizeof *docs);
  expected = calloc(ndocs, sizeof *expected);
  threads = calloc((size_t)nthreads, sizeof *threads);
  tasks = calloc((size_t)nthreads, sizeof *tasks);
  if (!docs || !expected || !threads || !tasks) return 2;
  for (i = 0; i < (int)ndocs; ++i) {
    /* Pairs start at argv[3]: document 0 is argv[3] with argv[4], document 1 is argv[5] with
       argv[6]. */
    docs[i] = read_file(argv[3 + 2 * i]);
    expected[i] = read_file(argv[4 + 2 * i]);
  }
  for (i = 0; i < nthreads; ++i) {
    tasks[i].first = (size_t)i * 7;
    if (pthread_create(&threads[i], NULL, run, &tasks[i]) != 0) return 2;
  }
  for (i = 0; i < nthreads; ++i) {
    pthread_join(threads[i], NULL);
    /* Adds at most 1 per thread, however many documents differed in it. */
    failures += tasks[i].failed;
  }
  quorbel_markdown_options_free(options);
  if (failures == 0) {
    printf("%s: refusals as expected; %zu documents, %d threads sharing one options object, %d rounds: all equal\n",
           argv[2], ndocs, nthreads, kRounds);
  }
  /* Reduced to 0 or 1, because an exit status keeps only the low eight bits and a count of 256
     would read as success. */
  return failures != 0;
}
