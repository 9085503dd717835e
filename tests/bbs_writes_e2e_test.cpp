// The BBS writes beside a run: an upload line appended to a catalogue while
// -m and -i replace it is in the catalogue afterwards, once; a catalogue the
// BBS rewrote whole is left as the BBS wrote it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"
#include "generated_bbs.h"

namespace {

std::vector<std::pair<std::string, std::string>> env_of(const generated::Bbs& bbs) {
  return {{"TLY_DRIVE_C", bbs.root()}, {"TZ", "UTC0"}};
}

std::string upload_name(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "UP%06d.ZIP", n);
  return name;
}

// Takes the upload lines out of `path`, returning how often each was there.
std::map<std::string, int> take_uploads(const std::string& path) {
  std::map<std::string, int> seen;
  std::string kept;
  for (const std::string& line : e2e::lines_of(e2e::read_file(path))) {
    if (line.rfind("UP", 0) == 0) {
      ++seen[line.substr(0, line.find(' '))];
    } else {
      kept += line + "\r\n";
    }
  }
  e2e::write_file(path, kept);
  return seen;
}

#ifndef _WIN32
// As Maximus/UNIX and the revival append an upload: open, one write of the
// line with an LF end, close, no lock; a line every 2 ms.
TEST(BbsWritesE2E, UploadLinesAppendedDuringTheRunsAreAllKept) {
  if (e2e::windows_program(e2e::tly32_exe())) GTEST_SKIP() << "a POSIX appender";
  generated::Bbs bbs(6, 1500, 17);
  constexpr int kUploads = 600;
  const std::string catalogue = bbs.catalogue_path(0);
  const pid_t appender = fork();
  if (appender == 0) {
    for (int n = 0; n < kUploads; ++n) {
      const int fd = ::open(catalogue.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0) _exit(1);
      const std::string line = upload_name(n) + " Uploaded by a caller\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(2);
      ::close(fd);
      usleep(2000);
    }
    _exit(0);
  }
  int runs = 0;
  int status = 0;
  while (waitpid(appender, &status, WNOHANG) == 0) {
    bbs.write_log(40);
    const e2e::RunResult run = e2e::run(e2e::tly32_exe(), {"-m", "-i"}, bbs.root(), env_of(bbs));
    EXPECT_EQ(run.status, 1) << run.output;
    ++runs;
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GE(runs, 3);

  const std::map<std::string, int> seen = take_uploads(catalogue);
  int missing = 0;
  for (int n = 0; n < kUploads; ++n) {
    auto it = seen.find(upload_name(n));
    if (it == seen.end()) {
      ++missing;
    } else {
      EXPECT_EQ(it->second, 1) << upload_name(n) << " doubled";
    }
  }
  EXPECT_EQ(missing, 0) << "of " << kUploads << " upload lines, over " << runs << " runs";
  take_uploads(bbs.backup_path(0));
  bbs.check(1, false, "after the runs");
}
#endif

}  // namespace
