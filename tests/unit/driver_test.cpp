// The program as a process: input and output handling, exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// How the program is started; by default `input` reaches it through a pipe
// and its standard output and error are read back through pipes.
struct RunSetup {
  RunSetup& withArgs(std::vector<std::string> a) { args = std::move(a); return *this; }
  RunSetup& withStdin(int fd) { stdinFd = fd; return *this; }
  RunSetup& withStdout(int fd) { stdoutFd = fd; return *this; }
  RunSetup& withoutReader() { closeStdoutEarly = true; return *this; }
  RunSetup& withLimit(int resource, rlim_t value) {
    limit = resource;
    limitValue = value;
    return *this;
  }

  std::vector<std::string> args;
  int stdinFd = -1;   // standard input instead of the pipe
  int stdoutFd = -1;  // standard output instead of the pipe
  bool closeStdoutEarly = false;  // no reader on the output pipe
  int limit = -1;     // a resource limit for the program (RLIMIT_*)...
  rlim_t limitValue = 0;  // ...and its value
};

RunResult runProgram(const std::string& input, const RunSetup& setup = {}) {
  int in[2], out[2], err[2];
  EXPECT_EQ(0, pipe(in));
  EXPECT_EQ(0, pipe(out));
  EXPECT_EQ(0, pipe(err));
  pid_t pid = fork();
  if (pid == 0) {
    dup2(setup.stdinFd >= 0 ? setup.stdinFd : in[0], 0);
    dup2(setup.stdoutFd >= 0 ? setup.stdoutFd : out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    if (setup.limit >= 0) {
      const rlimit limit{setup.limitValue, setup.limitValue};
      if (setrlimit(setup.limit, &limit) != 0) _exit(126);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QM_BINARY));
    for (const auto& a : setup.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QM_BINARY, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (setup.closeStdoutEarly) close(out[0]);
  // Ignore SIGPIPE here too: the child may exit before reading everything.
  signal(SIGPIPE, SIG_IGN);
  size_t done = 0;
  while (done < input.size()) {
    ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(in[1]);
  RunResult r;
  char buf[4096];
  ssize_t n;
  if (!setup.closeStdoutEarly) {
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, n);
    close(out[0]);
  }
  while ((n = read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, n);
  close(err[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

// Expects a normal exit with `status` (not death by a signal or a core dump)
// and exactly `err` on standard error.
void expectExit(const RunResult& r, int status, const std::string& err) {
  ASSERT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status);
  EXPECT_EQ(status, WEXITSTATUS(r.status));
  EXPECT_EQ(err, r.err);
}

// A document of many short paragraphs, `bytes` long or a little more.
std::string paragraphs(size_t bytes) {
  const std::string unit = "A paragraph line with some words.\n\n";
  std::string doc;
  doc.reserve(bytes + unit.size());
  while (doc.size() < bytes) doc += unit;
  return doc;
}

// A temporary file holding `content`, open for reading and writing at its
// start; removed when closed.
int temporaryFile(const std::string& content) {
  char name[] = "/tmp/quorbel_driver_test_XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  unlink(name);
  EXPECT_EQ(static_cast<ssize_t>(content.size()),
            write(fd, content.data(), content.size()));
  lseek(fd, 0, SEEK_SET);
  return fd;
}

TEST(Driver, EmptyInputGivesEmptyOutput) {
  RunResult r = runProgram("");
  EXPECT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(0, WEXITSTATUS(r.status));
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.err);
}

TEST(Driver, ArgumentsChangeNothing) {
  const std::string doc = "Some *text* -- \"quoted\"\n\n# head\n";
  RunResult plain = runProgram(doc);
  RunResult withArgs = runProgram(doc, RunSetup().withArgs({"--help", "-x", "file.md"}));
  expectExit(withArgs, 0, "");
  EXPECT_EQ(plain.out, withArgs.out);
}

TEST(Driver, AcceptsAnyBytes) {
  std::string doc;
  for (int c = 0; c < 256; ++c) doc.push_back(static_cast<char>(c));
  doc += "\n\xC3\x28 \xF0\x28\x8C\x28 \xED\xA0\x80 text\r\rmore\0end";
  RunResult r = runProgram(doc);
  expectExit(r, 0, "");
  EXPECT_FALSE(r.out.empty());
}

TEST(Driver, ReadErrorConvertsNothing) {
  // Reading a directory fails at once.
  int dir = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  RunResult r = runProgram("", RunSetup().withStdin(dir));
  close(dir);
  expectExit(r, 1, "quorbel_markdown: cannot read standard input: Is a directory\n");
  EXPECT_EQ("", r.out);
}

TEST(Driver, WriteErrorsAreReported) {
  const std::string doc = paragraphs(1 << 20);
  // No room left on the device.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  RunResult r = runProgram(doc, RunSetup().withStdout(full));
  close(full);
  expectExit(r, 2, "quorbel_markdown: cannot write standard output: No space left on device\n");

  // A pipe whose reader has gone: EPIPE, not death by SIGPIPE.
  r = runProgram(doc, RunSetup().withoutReader());
  expectExit(r, 2, "quorbel_markdown: cannot write standard output: Broken pipe\n");

  // A file that reaches its size limit part-way: the first write is short,
  // the next one fails (EFBIG, not death by SIGXFSZ). What was written is
  // the start of the full result.
  const std::string whole = runProgram(doc).out;
  ASSERT_GT(whole.size(), 4096u);
  int file = temporaryFile("");
  r = runProgram(doc, RunSetup().withStdout(file).withLimit(RLIMIT_FSIZE, 4096));
  expectExit(r, 2, "quorbel_markdown: cannot write standard output: File too large\n");
  char head[4097];
  EXPECT_EQ(4096, pread(file, head, sizeof head, 0));
  EXPECT_EQ(whole.substr(0, 4096), std::string(head, 4096));
  close(file);
}

TEST(Driver, NothingToWriteIsNoWriteError) {
  // An empty result makes no write, so even a full device is no failure.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  RunResult r = runProgram("", RunSetup().withStdout(full));
  close(full);
  expectExit(r, 0, "");
}

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer reserves vast address space
TEST(Driver, ExhaustedMemoryIsReported) {
  // 8 MB of links and emphasis in 48 MB of address space: reading it fits,
  // converting it does not. A message and a status, no core dump.
  std::string doc;
  while (doc.size() < (8u << 20)) doc += "*a* [b](http://c/d) ";
  int input = temporaryFile(doc);
  RunResult r = runProgram("", RunSetup().withStdin(input).withLimit(RLIMIT_AS, 48u << 20));
  close(input);
  expectExit(r, 3, "quorbel_markdown: out of memory\n");
  EXPECT_EQ("", r.out);
}
#endif

}  // namespace
