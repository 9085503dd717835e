// The programs' start: options, configuration, start-up lines, exit status.
#include <gtest/gtest.h>

#include "e2e_util.h"

namespace {

struct Program {
  const char* name;
  std::string (*exe)();
};
const Program kPrograms[] = {{"tly2", e2e::tly2_exe}, {"tly32", e2e::tly32_exe}};

}  // namespace

TEST(RunTest, WithoutConfiguration) {
  for (const Program& p : kPrograms) {
    e2e::TempDir dir;
    e2e::RunResult r = e2e::run(p.exe(), {}, dir.path());
    EXPECT_EQ(r.status, 0) << p.name;
    std::vector<std::string> console = e2e::lines_of(r.output);
    ASSERT_FALSE(console.empty()) << p.name;
    EXPECT_EQ(console[0], "- tly.cfg: No such file or directory") << p.name;
    std::vector<std::string> log = e2e::log_messages(e2e::read_file(dir.file("TLY.LOG")));
    ASSERT_FALSE(log.empty()) << p.name;
    EXPECT_EQ(log[0], "- tly.cfg: No such file or directory") << p.name;
  }
}

TEST(RunTest, StartupLinesAndStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 1},
      {{"-x", "foo"}, 1},  // ignored silently
      {{"-m"}, 0},
      {{"-b", "-m"}, 1},
  };
  for (const Program& p : kPrograms) {
    for (const Case& c : cases) {
      e2e::TempDir dir;
      e2e::write_file(dir.file("tly.cfg"), "% empty\r\n");
      e2e::RunResult r = e2e::run(p.exe(), c.args, dir.path());
      EXPECT_EQ(r.status, c.status) << p.name << " " << c.args.size();
      std::string log = e2e::read_file(dir.file("TLY.LOG"));
      std::vector<std::string> lines = e2e::lines_of(log);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[0], "");
      // "<level> DD Mon HH:MM:SS TLY  message", CR LF ended.
      ASSERT_GE(lines[1].size(), 23u);
      EXPECT_EQ(lines[1].substr(0, 2), ": ");
      EXPECT_EQ(lines[1].substr(17), " TLY  Startup TLY V1.51 ... ");
      EXPECT_EQ(log.substr(0, 2), "\r\n");
      EXPECT_EQ(e2e::lines_of(r.output)[0], ": Startup TLY V1.51 ... ");
    }
  }
}

TEST(RunTest, ConfigurationOption) {
  e2e::TempDir dir;
  e2e::write_file(dir.file("other.cfg"), "TLY_LOGFILE other.log\r\n");
  e2e::RunResult r = e2e::run(e2e::tly32_exe(), {"-cother.cfg"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(e2e::lines_of(r.output)[0], "*** Config-File : other.cfg");
  EXPECT_TRUE(e2e::exists(dir.file("other.log")));
  EXPECT_FALSE(e2e::exists(dir.file("TLY.LOG")));

  // "-c other.cfg" names an empty file, which cannot be opened.
  r = e2e::run(e2e::tly32_exe(), {"-c", "other.cfg"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::lines_of(r.output)[0], "*** Config-File : ");
}

TEST(RunTest, TimesFollowTheClock) {
  e2e::TempDir dir;
  e2e::write_file(dir.file("tly.cfg"), "TLY_LOGFILE run.log\r\n");
  e2e::RunResult r = e2e::run("/usr/bin/faketime", {"-f", "2001-03-03 09:05:07", e2e::tly32_exe()},
                              dir.path(), {{"TZ", "UTC0"}});
  ASSERT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(e2e::lines_of(e2e::read_file(dir.file("run.log")))[1],
            ": 03 Mar 09:05:07 TLY  Startup TLY V1.51 ... ");
}
