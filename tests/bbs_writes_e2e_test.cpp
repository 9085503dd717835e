// The BBS writes beside a run: an upload line appended to a catalogue while
// -m and -i replace it is in the catalogue afterwards, once; a catalogue the
// BBS rewrote whole is left as the BBS wrote it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
// line with an LF end, close, no lock; a line every 2 ms, all through six
// runs of -m -i.
TEST(BbsWritesE2E, UploadLinesAppendedDuringTheRunsAreAllKept) {
  if (e2e::windows_program(e2e::tly32_exe())) GTEST_SKIP() << "a POSIX appender";
  generated::Bbs bbs(6, 1500, 17);
  const std::string catalogue = bbs.catalogue_path(0);
  const std::string stop = bbs.file("stop"), written = bbs.file("written");
  const pid_t appender = fork();
  if (appender == 0) {
    int n = 0;
    for (; !e2e::exists(stop); ++n) {
      const int fd = ::open(catalogue.c_str(), O_WRONLY | O_APPEND);
      if (fd < 0) _exit(1);
      const std::string line = upload_name(n) + " Uploaded by a caller\n";
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(2);
      ::close(fd);
      usleep(2000);
    }
    e2e::write_file(written, std::to_string(n));
    _exit(0);
  }
  constexpr int kRuns = 6;
  for (int run = 0; run < kRuns; ++run) {
    bbs.write_log(40);
    const e2e::RunResult result = e2e::run(e2e::tly32_exe(), {"-m", "-i"}, bbs.root(), env_of(bbs));
    EXPECT_EQ(result.status, 1) << result.output;
  }
  e2e::write_file(stop, "");
  int status = 0;
  waitpid(appender, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const int uploads = std::atoi(e2e::read_file(written).c_str());
  EXPECT_GT(uploads, 10);
  std::remove(stop.c_str());
  std::remove(written.c_str());

  const std::map<std::string, int> seen = take_uploads(catalogue);
  int missing = 0;
  for (int n = 0; n < uploads; ++n) {
    auto it = seen.find(upload_name(n));
    if (it == seen.end()) {
      ++missing;
    } else {
      EXPECT_EQ(it->second, 1) << upload_name(n) << " doubled";
    }
  }
  EXPECT_EQ(missing, 0) << "of " << uploads << " upload lines, over " << kRuns << " runs";
  take_uploads(bbs.backup_path(0));
  bbs.check(1, false, "after the runs");
}

// A nightly job run as root over a BBS that runs as its own user: every
// file it replaces keeps its owner, group and permissions, a backup takes
// its catalogue's, and a new list its folder's owner and group.
TEST(BbsWritesE2E, ReplacedFilesKeepTheirOwnerGroupAndMode) {
  if (e2e::windows_program(e2e::tly32_exe())) GTEST_SKIP() << "POSIX owners";
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
  constexpr uid_t kBbsUser = 65534;  // nobody
  constexpr gid_t kBbsGroup = 65534;
  generated::Bbs bbs(2, 20, 9);
  bbs.write_log(30);
  const mode_t modes[] = {0640, 0664};
  for (size_t a = 0; a < 2; ++a) {
    ASSERT_EQ(0, ::chown(bbs.catalogue_path(a).c_str(), kBbsUser, kBbsGroup));
    ASSERT_EQ(0, ::chmod(bbs.catalogue_path(a).c_str(), modes[a]));
  }
  e2e::make_dirs(bbs.file("lists"));
  ASSERT_EQ(0, ::chown(bbs.file("lists").c_str(), kBbsUser, kBbsGroup));
  bbs.add_config("BESTDL_FILE .\\LISTS\\BESTDL.MEC");
  for (const char* program : {"tly32", "tly2"}) {
    const std::string exe = std::string(program) == "tly2" ? e2e::tly2_exe() : e2e::tly32_exe();
    const e2e::RunResult run = e2e::run(exe, {"-m", "-i", "-b"}, bbs.root(), env_of(bbs));
    ASSERT_EQ(run.status, 1) << run.output;
    for (size_t a = 0; a < 2; ++a) {
      for (const std::string& path : {bbs.catalogue_path(a), bbs.backup_path(a)}) {
        struct stat st {};
        ASSERT_EQ(0, ::stat(path.c_str(), &st)) << path;
        EXPECT_EQ(st.st_uid, kBbsUser) << program << " " << path;
        EXPECT_EQ(st.st_gid, kBbsGroup) << program << " " << path;
        EXPECT_EQ(st.st_mode & 07777, modes[a]) << program << " " << path;
      }
    }
    struct stat list {};
    ASSERT_EQ(0, ::stat(bbs.file("lists/BESTDL.MEC").c_str(), &list));
    EXPECT_EQ(list.st_uid, kBbsUser) << program;
    EXPECT_EQ(list.st_gid, kBbsGroup) << program;
  }
  bbs.check(1, false, "after the runs");
}

// A run that may not give files away (not root) keeps the permissions of
// what it replaces, and tells the sysop which files lost their owner.
TEST(BbsWritesE2E, RunThatMayNotSetOwnersKeepsTheModeAndSaysSo) {
  if (e2e::windows_program(e2e::tly32_exe())) GTEST_SKIP() << "POSIX owners";
  if (::geteuid() != 0) GTEST_SKIP() << "root starts the run as another user";
  constexpr uid_t kBbsUser = 4242;   // owns the catalogues
  constexpr uid_t kRunUser = 65534;  // nobody runs tly
  generated::Bbs bbs(1, 10, 5);
  bbs.write_log(10);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.root())) {
    ASSERT_EQ(0, ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666));
  }
  ASSERT_EQ(0, ::chmod(bbs.root().c_str(), 0777));
  ASSERT_EQ(0, ::chown(bbs.catalogue_path(0).c_str(), kBbsUser, kBbsUser));
  ASSERT_EQ(0, ::chmod(bbs.catalogue_path(0).c_str(), 0646));

  std::vector<std::string> args = {"--reuid=" + std::to_string(kRunUser),
                                   "--regid=" + std::to_string(kRunUser),
                                   "--clear-groups",
                                   e2e::tly2_exe(),
                                   "-m",
                                   "-i"};
  const e2e::RunResult run = e2e::run("/usr/bin/setpriv", args, bbs.root(), env_of(bbs));
  ASSERT_EQ(run.status, 1) << run.output;
  struct stat st {};
  ASSERT_EQ(0, ::stat(bbs.catalogue_path(0).c_str(), &st));
  EXPECT_EQ(st.st_uid, kRunUser);
  EXPECT_EQ(st.st_mode & 07777, 0646u);
  const std::string told = " keep its permissions but not its owner and group (uid 4242, gid 4242)";
  EXPECT_NE(run.output.find(bbs.catalogue_path(0) +
                            ": the files that replace it or stand beside it" + told),
            std::string::npos)
      << run.output;
  bbs.check(1, false, "after the run");
}
#endif

}  // namespace
