// quorbel_markdown: Markdown on standard input, a safe HTML fragment on
// standard output. No arguments, no options, nothing on standard error,
// always exit status 0.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "quorbel_markdown/safe_html.h"

namespace {

// Reads standard input to its end; on a read error the bytes read so far
// are the document.
std::string readAll(int fd) {
  std::string data;
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      data.append(chunk, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return data;
    }
  }
}

// Writes the whole result; a failing output (a closed pipe) is ignored.
void writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

}  // namespace

int main() {
  // A reader that goes away must not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string input = readAll(STDIN_FILENO);
  writeAll(STDOUT_FILENO, quorbel::RenderSafeHtml(input));
  return 0;
}
