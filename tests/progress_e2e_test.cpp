// The progress line of a long log scan: shown on standard error when it is a
// terminal (a pseudo-terminal here), never when it is a pipe. The clock runs
// a thousand times as fast under faketime, so that a log of a few thousand
// transfers takes the program "more than two seconds".
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "generated_bbs.h"

namespace {

struct Output {
  int status = -1;
  std::string text;  // standard output and standard error together
};

// Runs the program under a fast clock in `dir`, its standard output and
// standard error on a pseudo-terminal, or on one pipe.
Output run_fast(const generated::Bbs& bbs, const std::vector<std::string>& args, bool terminal) {
  std::vector<std::string> command = {"/usr/bin/faketime", "-f", "+0 x1000", e2e::tly32_exe()};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int reader = -1;
  int pipe_ends[2] = {-1, -1};
  pid_t pid;
  if (terminal) {
    pid = forkpty(&reader, nullptr, nullptr, nullptr);
  } else {
    if (pipe(pipe_ends) != 0) return {};
    pid = fork();
    reader = pipe_ends[0];
  }
  if (pid == 0) {
    if (!terminal) {
      dup2(pipe_ends[1], 1);
      dup2(pipe_ends[1], 2);
      close(pipe_ends[0]);
      close(pipe_ends[1]);
    }
    if (chdir(bbs.root().c_str()) != 0) _exit(127);
    setenv("TLY_DRIVE_C", bbs.root().c_str(), 1);
    e2e::clear_stale_faketime_files();
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (!terminal) close(pipe_ends[1]);
  Output out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) {
      out.text.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the end of the pipe, or EIO once the terminal's last user is gone
    }
  }
  close(reader);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) out.status = WEXITSTATUS(status);
  return out;
}

}  // namespace

TEST(ProgressE2E, ShownOnATerminalOnly) {
  TLY_SKIP_WITHOUT_FAKETIME();
  if (e2e::windows_program(e2e::tly32_exe())) GTEST_SKIP() << "a pseudo-terminal of this host";
  for (const bool terminal : {true, false}) {
    generated::Bbs bbs(3, 10, 4);
    bbs.write_log(20000);
    const Output out = run_fast(bbs, {"-m"}, terminal);
    EXPECT_EQ(out.status, 0) << out.text;
    bbs.check(1, false, terminal ? "terminal" : "pipe");
    // The last state shown (the first may come before the first transfer).
    const size_t line = out.text.rfind("\r.\\LOGS\\BINK.LOG: ");
    if (!terminal) {
      EXPECT_EQ(out.text.find('\r'), std::string::npos) << out.text;
      continue;
    }
    ASSERT_NE(line, std::string::npos) << out.text.substr(0, 2000);
    // "\r.\LOGS\BINK.LOG: 45% read, 1234 transfer(s), 56000 lines/s"
    int share = -1, found = -1, rate = -1;
    ASSERT_EQ(std::sscanf(out.text.c_str() + line,
                          "\r.\\LOGS\\BINK.LOG: %d%% read, %d transfer(s), %d lines/s", &share,
                          &found, &rate),
              3)
        << out.text.substr(line, 100);
    EXPECT_GE(share, 0);
    EXPECT_LE(share, 100);
    EXPECT_GT(found, 0);
    EXPECT_LE(found, 20000);
    EXPECT_GT(rate, 0);
    // The line is gone before the next console line: blanks over it, and
    // the cursor back at the line's start.
    const size_t next = out.text.find("Found 20000 possible download(s)");
    ASSERT_NE(next, std::string::npos);
    EXPECT_EQ(out.text.rfind(" \r", next), next - 4) << out.text.substr(next - 10, 20);
  }
}
