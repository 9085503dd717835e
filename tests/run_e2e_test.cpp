// The programs' start: options, configuration, start-up lines, exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_util.h"

namespace {

// Pairs a label for the failure messages with a function giving the program's path. The tests call
// `exe` themselves, so no path is looked up while `kPrograms` is initialised.
struct Program {
  const char* name;
  std::string (*exe)();
};
const Program kPrograms[] = {{"tly2", e2e::tly2_exe}, {"tly32", e2e::tly32_exe}};

}  // namespace

// An empty folder has no tly.cfg, which ends the run with status 0 rather than 1. The error must
// come first on the console and also reach TLY.LOG, the log name used when no configuration gives
// another.
TEST(RunTest, WithoutConfiguration) {
  for (const Program& p : kPrograms) {
    e2e::TempDir dir;
    e2e::RunResult r = e2e::run(p.exe(), {}, dir.path());
    EXPECT_EQ(r.status, 0) << p.name;
    std::vector<std::string> console = e2e::lines_of(r.output);
    // Guards the `[0]` below. An ASSERT leaves the whole test, so a failure for tly2 means tly32
    // is not tried.
    ASSERT_FALSE(console.empty()) << p.name;
    EXPECT_EQ(console[0], "- tly.cfg: No such file or directory") << p.name;
    std::vector<std::string> log = e2e::log_messages(e2e::read_file(dir.file("TLY.LOG")));
    ASSERT_FALSE(log.empty()) << p.name;
    EXPECT_EQ(log[0], "- tly.cfg: No such file or directory") << p.name;
  }
}

// Runs with a readable but empty configuration, so the defaults apply. The status depends on the
// jobs: `-m` alone gives 0, while no job, an unknown option or `-b` beside `-m` gives 1.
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
      // The level and a space take 2 characters and "DD Mon HH:MM:SS" takes 15, so the program
      // name starts at 17. The time between is left unchecked here because it changes with each
      // run; TimesFollowTheClock compares it.
      EXPECT_EQ(lines[1].substr(17), " TLY  Startup TLY V1.51 ... ");
      EXPECT_EQ(log.substr(0, 2), "\r\n");
      EXPECT_EQ(e2e::lines_of(r.output)[0], ": Startup TLY V1.51 ... ");
    }
  }
}

// The configuration's name must be joined to `-c`. That TLY.LOG is absent shows the log setting
// took effect before anything was logged.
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
  // Status 0 is what a missing configuration gives, although other.cfg is still in the folder.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::lines_of(r.output)[0], "*** Config-File : ");
}

TEST(RunTest, TimesFollowTheClock) {
  TLY_SKIP_WITHOUT_FAKETIME();
  e2e::TempDir dir;
  e2e::write_file(dir.file("tly.cfg"), "TLY_LOGFILE run.log\r\n");
  // An absolute time given to faketime stands still, so the log line can be compared to the
  // second. `TZ` keeps the host's time zone from shifting the hour.
  e2e::RunResult r = e2e::run("/usr/bin/faketime", {"-f", "2001-03-03 09:05:07", e2e::tly32_exe()},
                              dir.path(), {{"TZ", "UTC0"}});
  ASSERT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(e2e::lines_of(e2e::read_file(dir.file("run.log")))[1],
            ": 03 Mar 09:05:07 TLY  Startup TLY V1.51 ... ");
}

// Help and version win over the other options, whatever the case of their letters: with
// `-cother.cfg -m -HELP` the absent other.cfg is not reported on the first line and nothing is
// counted.
TEST(RunTest, HelpAndVersionReadAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* first_line;  // the beginning of the first console line
  } cases[] = {
      {{"--help"}, "tly 1.51: "},
      {{"-h"}, "tly 1.51: "},
      {{"-?"}, "tly 1.51: "},
      {{"-cother.cfg", "-m", "-HELP"}, "tly 1.51: "},
      {{"--version"}, "tly 1.51"},
      {{"-b", "--version"}, "tly 1.51"},
  };
  for (const Program& p : kPrograms) {
    for (const Case& c : cases) {
      // The last argument must be the help or version option: it labels the failures here and
      // decides below which output is expected.
      const std::string what = std::string(p.name) + " " + c.args.back();
      e2e::TempDir dir;
      // A configuration that would create its log and the list if it were read.
      e2e::write_file(dir.file("tly.cfg"), "TLY_LOGFILE read.log\r\nBESTDL_FILE list.txt\r\n");
      e2e::RunResult r = e2e::run(p.exe(), c.args, dir.path());
      EXPECT_EQ(r.status, 0) << what;
      const std::vector<std::string> console = e2e::lines_of(r.output);
      ASSERT_FALSE(console.empty()) << what;
      // `rfind` from position 0 can match at the start only, so this is a prefix test. "tly 1.51"
      // also begins the help's first line; the usage and line count checks below tell the two
      // apart.
      EXPECT_EQ(console[0].rfind(c.first_line, 0), 0u) << what << ": " << console[0];
      const bool usage = c.args.back() != "--version";
      EXPECT_EQ(r.output.find("Usage: ") != std::string::npos, usage) << what;
      if (usage) {
        for (const char* word : {"-m ", "-u ", "-i ", "-b ", "-n ", "-cNAME", "Exit status",
                                 "tly.cfg", "man tly", "examples"})
          EXPECT_NE(r.output.find(word), std::string::npos) << what << ": " << word;
      } else {
        EXPECT_EQ(console.size(), 1u) << what;
      }
      size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "tly.cfg") << what;
        ++files;
      }
      // The loop alone would pass on an empty folder; the count proves that tly.cfg is still
      // there.
      EXPECT_EQ(files, 1u) << what;
    }
  }
}

TEST(RunTest, RunWithoutJobNamesTheJobOptions) {
  const std::string hint = "No job asked: -m counts downloads, -u or -i rewrites the catalogues, "
                           "-b writes the list (-n beside them: a dry run; -h: help)";
  e2e::TempDir dir;
  e2e::RunResult r = e2e::run(e2e::tly32_exe(), {}, dir.path());  // no configuration either
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::lines_of(r.output).back(), hint);
  e2e::write_file(dir.file("tly.cfg"), "% empty\r\n");
  // The file was written as tly.cfg, so status 1 also shows that the name is found without regard
  // to case. `-x` is no job, so the hint still appears.
  r = e2e::run(e2e::tly32_exe(), {"-cTLY.CFG", "-x"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(e2e::lines_of(r.output).back(), hint);
  // The hint reaches the console only, and a run with a job has none.
  EXPECT_EQ(e2e::read_file(dir.file("TLY.LOG")).find("No job"), std::string::npos);
  r = e2e::run(e2e::tly32_exe(), {"-cTLY.CFG", "-b"}, dir.path());
  EXPECT_EQ(r.output.find("No job"), std::string::npos);
}
