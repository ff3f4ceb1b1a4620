// quorbel_markdown: Markdown on standard input, a safe HTML fragment on
// standard output. No arguments, no options. A run that converts and writes
// the whole document exits 0 and says nothing; a run that cannot says why in
// one line on standard error and exits with its own status, so that a site
// never stores an empty or cut post as if it had been converted.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "quorbel_markdown/safe_html.h"

namespace {

// Exit statuses; the manual page lists them.
constexpr int kReadFailed = 1;   // standard input could not be read
constexpr int kWriteFailed = 2;  // standard output took less than all of it
constexpr int kOutOfMemory = 3;  // memory ran out

// Appends `text` to the line being assembled in `line`, within its size.
void appendTo(char (&line)[256], size_t& used, const char* text) {
  while (*text != '\0' && used + 2 < sizeof line) line[used++] = *text++;
}

// Writes "quorbel_markdown: WHAT[: REASON]" and a line feed to standard
// error. Allocates nothing, since it also reports exhausted memory.
void report(const char* what, const char* reason) {
  char line[256];
  size_t used = 0;
  appendTo(line, used, "quorbel_markdown: ");
  appendTo(line, used, what);
  if (reason != nullptr) {
    appendTo(line, used, ": ");
    appendTo(line, used, reason);
  }
  line[used++] = '\n';
  // Nothing is left to do if standard error fails too.
  [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line, used);
}

// Reads `fd` to its end into `data`; returns 0, or the errno of the read
// that failed. The bytes are read straight into `data`: a file, whose size is
// known, in one buffer of that size plus one byte (so that its end shows at
// once), anything else 64 KiB at a time.
int readAll(int fd, std::string& data) {
  constexpr size_t kChunk = size_t{1} << 16;
  size_t step = kChunk;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    step = static_cast<size_t>(st.st_size) + 1;
  }
  size_t size = 0;
  for (;;) {
    if (size == data.size()) {
      data.resize(size + step);
      step = kChunk;  // a file that grew while being read
    }
    const ssize_t n = ::read(fd, data.data() + size, data.size() - size);
    if (n > 0) {
      size += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      const int err = n == 0 ? 0 : errno;
      data.resize(size);
      return err;
    }
  }
}

// Writes all of `data` to `fd`, resuming after partial writes; returns 0,
// the errno of the write that failed, or -1 when a write took no byte
// without naming an error.
int writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      return -1;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

int main() {
  // A reader that went away, or a file grown to its size limit, must show up
  // as a failed write (EPIPE, EFBIG) rather than kill the process unheard.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    std::string input;
    if (int err = readAll(STDIN_FILENO, input); err != 0) {
      // Part of a document is not the document: convert nothing.
      report("cannot read standard input", std::strerror(err));
      return kReadFailed;
    }
    // Each stage lets its input go once the next has its bytes, so a large
    // document is held at most twice at a time.
    const std::string html =
        quorbel::RenderSafeHtmlReleasingInput(std::move(input));
    if (int err = writeAll(STDOUT_FILENO, html); err != 0) {
      report("cannot write standard output",
             err < 0 ? "short write" : std::strerror(err));
      return kWriteFailed;
    }
  } catch (const std::bad_alloc&) {
    report("out of memory", nullptr);
    return kOutOfMemory;
  } catch (const std::length_error&) {
    // A buffer asked to grow past what the allocator can ever hand out.
    report("out of memory", nullptr);
    return kOutOfMemory;
  }
  return 0;
}
