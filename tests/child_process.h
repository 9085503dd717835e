// Runs a real program as a child with the faults a machine can throw at it:
// a file size limit (a full disk; SIGXFSZ ignored, so that a write beyond it
// fails instead of killing), a low soft limit of open files, or SIGKILL
// after a given time (a crash). Its standard output is collected.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace child {

struct Options {
  std::string dir;                                       // working directory
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  long long file_size_limit = -1;                        // bytes, -1: none
  long long kill_after_us = -1;                          // SIGKILL, -1: never
  long long open_files_soft_limit = -1;                  // -1: as inherited
};

struct Result {
  int status = -1;      // exit status, -1 when ended by a signal
  bool killed = false;  // ended by a signal
  std::string output;   // standard output
  long max_rss_kb = 0;  // the child's peak resident memory
};

inline Result run(const std::string& program, const std::vector<std::string>& args,
                  const Options& options) {
  int out[2];
  if (pipe(out) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(127);
    for (const auto& var : options.env) setenv(var.first.c_str(), var.second.c_str(), 1);
    if (options.file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlim_t limit = static_cast<rlim_t>(options.file_size_limit);
      rlimit rl{limit, limit};
      setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (options.open_files_soft_limit >= 0) {
      rlimit rl{};
      getrlimit(RLIMIT_NOFILE, &rl);
      rl.rlim_cur = static_cast<rlim_t>(options.open_files_soft_limit);
      setrlimit(RLIMIT_NOFILE, &rl);
    }
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  Result result;
  if (options.kill_after_us >= 0) {
    // The output is read after the kill: a pipe holds more than these
    // programs write before it fills.
    timespec wait{static_cast<time_t>(options.kill_after_us / 1000000),
                  static_cast<long>(options.kill_after_us % 1000000) * 1000};
    nanosleep(&wait, nullptr);
    kill(pid, SIGKILL);
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.max_rss_kb = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else {
    result.killed = true;
  }
  return result;
}

}  // namespace child
