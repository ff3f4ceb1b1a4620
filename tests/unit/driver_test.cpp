// The program as a process: input and output handling, exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// Runs the program with `input` on stdin (or stdin = `stdinFd` when >= 0).
RunResult runProgram(const std::string& input,
                     const std::vector<std::string>& args = {},
                     int stdinFd = -1, bool closeStdoutEarly = false) {
  int in[2], out[2], err[2];
  EXPECT_EQ(0, pipe(in));
  EXPECT_EQ(0, pipe(out));
  EXPECT_EQ(0, pipe(err));
  pid_t pid = fork();
  if (pid == 0) {
    dup2(stdinFd >= 0 ? stdinFd : in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QM_BINARY));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QM_BINARY, argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (closeStdoutEarly) close(out[0]);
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
  if (!closeStdoutEarly) {
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, n);
    close(out[0]);
  }
  while ((n = read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, n);
  close(err[0]);
  waitpid(pid, &r.status, 0);
  return r;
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
  RunResult withArgs = runProgram(doc, {"--help", "-x", "file.md"});
  EXPECT_EQ(0, WEXITSTATUS(withArgs.status));
  EXPECT_EQ(plain.out, withArgs.out);
  EXPECT_EQ("", withArgs.err);
}

TEST(Driver, AcceptsAnyBytes) {
  std::string doc;
  for (int c = 0; c < 256; ++c) doc.push_back(static_cast<char>(c));
  doc += "\n\xC3\x28 \xF0\x28\x8C\x28 \xED\xA0\x80 text\r\rmore\0end";
  RunResult r = runProgram(doc);
  EXPECT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(0, WEXITSTATUS(r.status));
  EXPECT_EQ("", r.err);
  EXPECT_FALSE(r.out.empty());
}

TEST(Driver, ClosedOutputIsNotAnError) {
  std::string doc;
  for (int i = 0; i < 20000; ++i) doc += "A paragraph line with some words.\n\n";
  RunResult r = runProgram(doc, {}, -1, /*closeStdoutEarly=*/true);
  EXPECT_TRUE(WIFEXITED(r.status)) << "killed by signal " << WTERMSIG(r.status);
  EXPECT_EQ(0, WEXITSTATUS(r.status));
  EXPECT_EQ("", r.err);
}

TEST(Driver, ReadErrorKeepsGoing) {
  // Reading a directory fails at once: the document is empty.
  int dir = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  RunResult r = runProgram("", {}, dir);
  close(dir);
  EXPECT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(0, WEXITSTATUS(r.status));
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.err);
}

}  // namespace
