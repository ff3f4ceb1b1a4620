// quorbel_markdown: Markdown on standard input, a safe HTML fragment on
// standard output. No arguments, no options, nothing on standard error,
// always exit status 0.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "markdown/markdown.h"
#include "sanitizer/policies.h"

namespace {

// The engine's fixed configuration.
constexpr int kRendererFlags = markdown::RenderXhtml |
                               markdown::RenderSmartypants |
                               markdown::RenderSmartyFractions |
                               markdown::RenderSmartyLatexDashes;  // 0x7800
constexpr int kExtensions =
    markdown::ExtNoIntraEmphasis | markdown::ExtTables |
    markdown::ExtFencedCode | markdown::ExtAutolink |
    markdown::ExtStrikethrough | markdown::ExtSpaceHeaders |
    markdown::ExtHardLineBreak | markdown::ExtNoEmptyLineBeforeBlock;  // 0x4df
static_assert(kRendererFlags == 0x7800 && kExtensions == 0x4df);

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
  auto renderer = markdown::HtmlRenderer(kRendererFlags, "", "");
  const std::string input = readAll(STDIN_FILENO);
  const std::string html = markdown::Markdown(input, renderer.get(), kExtensions);
  const sanitizer::Policy policy = sanitizer::UGCPolicy();
  writeAll(STDOUT_FILENO, policy.SanitizeBytes(html));
  return 0;
}
