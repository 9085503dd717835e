// End-to-end runs of the download counting on a BBS laid out as Maximus for
// UNIX and its revival lay it out on Linux: native paths (relative to the
// system directory in the BBS's log, absolute with a doubled slash in the
// area file), a binkd log, folders whose names differ only in case, and logs
// rotated by logrotate between two runs: Debian's own logrotate, once or more
// often, compressed, dated, into another folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "fixtures/fixtures.h"
#include "fixtures/log_lines.h"

namespace {

using e2e::crlf;
using fixtures::LogTime;

LogTime at(int minute, int second = 0) {
  LogTime t;
  t.hour = 17;
  t.minute = minute;
  t.second = second;
  return t;
}

// The system directory is the run's working directory, as the README's cron
// line has it.
class LinuxBbs {
 public:
  LinuxBbs() {
    const std::string& sys = dir_.path();
    // A 2.xx area file as Maximus/UNIX's compiler writes it: records of
    // 1248 bytes, a division, relative folders made absolute with a doubled
    // slash.
    const fixtures::Build unix = fixtures::Build::kUnix;
    e2e::write_file(
        file("AREA.DAT"),
        fixtures::area_v2_record("Uncheck", "/" + sys + "/spool/file/uncheck/", "", unix) +
            fixtures::division_begin_v2("Files", "Our files", unix) +
            fixtures::area_v2_record("Util", sys + "/data/files/util/", "", unix) +
            fixtures::area_v2_record("Games", sys + "/data/files/games/", "", unix) +
            fixtures::division_end_v2("Files", unix));
    write("spool/file/uncheck/files.bbs",
          "bar.zip         Bar, uploaded today\n"
          "CHECK.COM     [Check 1 of 2] Use this to check the disk\n");
    write("spool/file/uncheck/bar.zip", "b");
    write("spool/file/uncheck/CHECK.COM", "c");
    write("data/files/util/files.bbs", "foo.zip [03] Foo tool\necho.zip [01] From a file echo\n");
    write("data/files/util/foo.zip", "f");
    write("data/files/util/echo.zip", "e");
    // Games has a twin folder that only differs in case; the area's
    // catalogue lies in the lower-case one.
    write("data/files/Games/readme.txt", "not the area");
    write("data/files/games/files.bbs", "chess.zip [07] Chess\n");
    write("data/files/games/chess.zip", "c");
    write("tly.cfg",
          crlf({"TLY_LOGFILE tly.log", "IGNORE_TICDOWN 1", "LOGFILE log/max.log",
                "SNAPSHOT log/max.snp", "LOGFILE log/binkd.log", "SNAPSHOT log/binkd.snp"}));
  }

  std::string file(const std::string& relative) const { return dir_.file(relative); }
  std::string read(const std::string& relative) const { return e2e::read_file(file(relative)); }
  void write(const std::string& relative, const std::string& bytes) const {
    e2e::write_file(file(relative), bytes);
  }
  void append(const std::string& relative, const std::vector<std::string>& lines) const {
    std::string text = e2e::exists(file(relative)) ? read(relative) : "";
    for (const std::string& line : lines) text += line + "\n";
    write(relative, text);
  }
  e2e::RunResult run(const std::string& program) const {
    return e2e::run(program, {"-m"}, dir_.path());
  }
  // The counter field of `name`'s line in a catalogue.
  std::string counter(const std::string& catalogue, const std::string& name) const {
    for (const std::string& line : e2e::lines_of(read(catalogue))) {
      if (line.compare(0, name.size() + 1, name + " ") == 0) return line.substr(13, 4);
    }
    return "<no entry>";
  }

 private:
  e2e::TempDir dir_;
};

class CountLinuxE2E : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (e2e::windows_program(GetParam())) GTEST_SKIP() << "native POSIX paths";
  }
};

// Maximus/UNIX's relative paths, binkd's absolute ones and a twin folder all
// find their areas; only binkd's "sent:" lines count; a file echo's TIC
// follows its file.
TEST_P(CountLinuxE2E, CountsMaximusAndBinkdLogsWithNativePaths) {
  LinuxBbs bbs;
  const std::string sys = bbs.file("");
  bbs.append("log/max.log",
             {
                 fixtures::max_download(at(1), 'Z', "spool/file/uncheck/bar.zip"),
                 fixtures::max_download(at(2), 'G', "spool/file/uncheck/CHECK.COM"),
                 fixtures::max_download(at(3), 'X', sys + "data/files/GAMES/chess.zip"),
             });
  bbs.append(
      "log/binkd.log",
      {
          fixtures::binkd_line(at(4), 2751, "sending " + sys + "out/0001.pkt as 0001.pkt"),
          fixtures::binkd_sent(at(4, 1), 2751, sys + "out/0001.pkt", 120),
          fixtures::binkd_sent(at(4, 2), 2751, sys + "data/files/util/foo.zip", 118379),
          fixtures::binkd_line(at(4, 3), 2751, "rcvd: bar.zip (1, 1.00 CPS, 2:5020/52@fidonet)"),
          fixtures::binkd_line(at(4, 4), 2751, "foo.zip skipped by remote", '!'),
          fixtures::binkd_line(at(4, 5), 2751, "remote already has foo.zip", '+'),
          fixtures::binkd_sent(at(4, 6), 2751, sys + "data/files/util/echo.zip", 10),
          fixtures::binkd_sent(at(4, 7), 2751, sys + "out/echo.tic", 300),
          fixtures::binkd_line(at(4, 8), 2751, "done (to 2:5020/52@fidonet, OK, S/R: 3/1)", '+'),
      });

  ASSERT_EQ(bbs.run(GetParam()).status, 0);
  // The catalogues keep the BBS's LF line ends; a Windows program writes CR LF.
  const std::string end = e2e::per_host(GetParam(), "\n", "\r\n");
  EXPECT_EQ(bbs.read("spool/file/uncheck/files.bbs"),
            "bar.zip      [01] Bar, uploaded today" + end +
                "CHECK.COM    [01] [Check 1 of 2] Use this to check the disk" + end);
  EXPECT_EQ(bbs.read("data/files/util/files.bbs"),
            "foo.zip      [04] Foo tool" + end + "echo.zip [01] From a file echo" + end);
  EXPECT_EQ(bbs.read("data/files/games/files.bbs"), "chess.zip    [08] Chess" + end);
  EXPECT_FALSE(e2e::exists(bbs.file("data/files/Games/files.bbs")));
  EXPECT_EQ(bbs.read("log/binkd.snp"),
            fixtures::binkd_line(at(4, 8), 2751, "done (to 2:5020/52@fidonet, OK, S/R: 3/1)", '+') +
                "\r\n");
}

// logrotate between two runs: binkd's log renamed to binkd.log.1 (after a
// last transfer), Maximus's copied to a configured name and truncated. The
// transfers behind the stored line in the rotated files count, then the new
// logs from their beginning; a third run counts nothing again.
TEST_P(CountLinuxE2E, RotatedLogsLoseNoTransfer) {
  LinuxBbs bbs;
  const std::string sys = bbs.file("");
  bbs.write("tly.cfg", bbs.read("tly.cfg") + "ROTATED_LOG log/max.old\r\n");
  bbs.append("log/max.log", {fixtures::max_download(at(1), 'Z', "spool/file/uncheck/bar.zip")});
  bbs.append("log/binkd.log", {fixtures::binkd_sent(at(2), 7, sys + "data/files/util/foo.zip", 1)});
  ASSERT_EQ(bbs.run(GetParam()).status, 0);

  // More transfers, then the rotation, then the new logs.
  bbs.append("log/max.log", {fixtures::max_download(at(3), 'Z', "spool/file/uncheck/bar.zip")});
  bbs.append("log/binkd.log", {fixtures::binkd_sent(at(4), 8, sys + "data/files/util/foo.zip", 1)});
  bbs.write("log/max.old", bbs.read("log/max.log"));
  bbs.write("log/max.log", "");
  ASSERT_EQ(0, std::rename(bbs.file("log/binkd.log").c_str(), bbs.file("log/binkd.log.1").c_str()));
  bbs.append("log/max.log", {fixtures::max_download(at(5), 'Z', "spool/file/uncheck/bar.zip")});
  bbs.append("log/binkd.log",
             {fixtures::binkd_sent(at(6), 9, sys + "data/files/util/foo.zip", 1),
              fixtures::binkd_sent(at(6, 1), 9, sys + "data/files/util/echo.zip", 1)});

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(bbs.run(GetParam()).status, 0);
    EXPECT_EQ(bbs.counter("spool/file/uncheck/files.bbs", "bar.zip"), "[03]");
    EXPECT_EQ(bbs.counter("data/files/util/files.bbs", "foo.zip"), "[06]");
    EXPECT_EQ(bbs.counter("data/files/util/files.bbs", "echo.zip"), "[02]");
  }
  EXPECT_EQ(bbs.read("log/max.snp"),
            fixtures::max_download(at(5), 'Z', "spool/file/uncheck/bar.zip") + "\r\n");
}

// An area file that cannot be read gives no areas: the logs are not read, so
// the transfers count once the areas are back.
TEST_P(CountLinuxE2E, WithoutAreasTheLogsStayWhereTheyAre) {
  LinuxBbs bbs;
  bbs.append("log/max.log", {fixtures::max_download(at(1), 'Z', "spool/file/uncheck/bar.zip")});
  const std::string area_dat = bbs.read("AREA.DAT");
  ASSERT_EQ(0, std::remove(bbs.file("AREA.DAT").c_str()));
  const e2e::RunResult first = bbs.run(GetParam());
  EXPECT_EQ(first.status, 0);
  EXPECT_NE(first.output.find("- No fileareas found: downloads are not counted"),
            std::string::npos);
  EXPECT_FALSE(e2e::exists(bbs.file("log/max.snp")));

  bbs.write("AREA.DAT", area_dat);
  ASSERT_EQ(bbs.run(GetParam()).status, 0);
  EXPECT_EQ(bbs.counter("spool/file/uncheck/files.bbs", "bar.zip"), "[01]");
}

// A maintenance stopped while it put catalogues in place leaves a journal;
// while it cannot be completed (its temporary file is damaged), no job
// changes a catalogue, or completing it later would put the older content
// over the counts.
TEST_P(CountLinuxE2E, PendingMaintenanceJournalKeepsTheCataloguesAsTheyAre) {
  LinuxBbs bbs;
  bbs.append("log/max.log", {fixtures::max_download(at(1), 'Z', "spool/file/uncheck/bar.zip")});
  const std::string catalogue = bbs.read("spool/file/uncheck/files.bbs");
  bbs.write("spool/file/uncheck/.tly-new-abcdef", "bar.zip      [00] Bar\r\n");
  bbs.write("LASTRUN.DAT.JNL", e2e::crlf({"TLY replacement journal", "99 0000abcd",
                                          bbs.file("spool/file/uncheck/.tly-new-abcdef"),
                                          bbs.file("spool/file/uncheck/files.bbs"), "END"}));
  const e2e::RunResult run = bbs.run(GetParam());
  EXPECT_NE(run.output.find("- Catalogues not changed until the journal"), std::string::npos)
      << run.output;
  EXPECT_EQ(bbs.read("spool/file/uncheck/files.bbs"), catalogue);
  EXPECT_FALSE(e2e::exists(bbs.file("log/max.snp")));
  EXPECT_TRUE(e2e::exists(bbs.file("LASTRUN.DAT.JNL")));
}

// ------------------------------------------------------------ logrotate

const char* const kLogrotate = "/usr/sbin/logrotate";

// Debian's logrotate over both logs, forced, with its own state file, on
// December `day`, 2026, 03:00 (dateext names its files by the day).
// `settings` are the lines of the logs' block.
void logrotate(const LinuxBbs& bbs, const std::string& settings, int day) {
  bbs.write("logrotate.conf", bbs.file("log/max.log") + " " + bbs.file("log/binkd.log") +
                                  " {\n" + settings + "\n}\n");
  // logrotate leaves alone a configuration, or a log's folder, that others
  // may write to: the test's umask must not decide.
  namespace fs = std::filesystem;
  const fs::perms mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(bbs.file("logrotate.conf"), mode & ~fs::perms::owner_exec);
  fs::permissions(bbs.file("log"),
                  mode | fs::perms::group_exec | fs::perms::others_exec);
  const std::string when = "2026-12-" + std::to_string(day) + " 03:00:00";
  const e2e::RunResult run =
      e2e::run("/usr/bin/faketime", {when, kLogrotate, "-f", "-s", bbs.file("logrotate.state"),
                                     bbs.file("logrotate.conf")},
               bbs.file(""), {{"TZ", "UTC0"}});
  ASSERT_EQ(run.status, 0) << "logrotate failed:\n" << settings;
}

bool have_logrotate() {
  return std::filesystem::exists(kLogrotate) && std::filesystem::exists("/usr/bin/faketime");
}

// The BBS's download and binkd's sent file `n` (every one at its own time).
void append_transfers(const LinuxBbs& bbs, int n) {
  const std::string sys = bbs.file("");
  bbs.append("log/max.log", {fixtures::max_download(at(n), 'Z', "spool/file/uncheck/bar.zip")});
  bbs.append("log/binkd.log",
             {fixtures::binkd_sent(at(n, 30), 100 + n, sys + "data/files/util/foo.zip", 1)});
}

bool mentions(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}

struct RotationCase {
  const char* method;    // copytruncate or create
  const char* settings;  // the rest of logrotate's block
  // ROTATED_LOG for each log ("@" for its name), or nullptr
  const char* rotated_log;
  int rotations;         // between two runs
};

void PrintTo(const RotationCase& c, std::ostream* os) {
  *os << c.method << ", " << c.settings << ", " << c.rotations << " rotation(s)";
}

std::vector<RotationCase> rotation_cases() {
  const struct {
    const char* settings;
    const char* rotated_log;
  } kinds[] = {
      {"compress\ndelaycompress", nullptr},
      {"compress", nullptr},
      {"compress\ndateext", nullptr},
      {"compress\ndelaycompress\ndateext", nullptr},
      // olddir and a dateformat of the sysop's are named by ROTATED_LOG.
      {"compress\ndelaycompress\nolddir old\ncreateolddir", "log/old/"},
      {"compress\ndateext\ndateformat .%Y-%m-%d", "log/@.*"},
  };
  std::vector<RotationCase> cases;
  for (const char* method : {"copytruncate", "create"})
    for (const auto& kind : kinds)
      for (int rotations = 1; rotations <= 3; ++rotations)
        cases.push_back({method, kind.settings, kind.rotated_log, rotations});
  return cases;
}

std::string rotation_case_name(const ::testing::TestParamInfo<RotationCase>& info) {
  std::string name = std::string(info.param.method) + "_" + info.param.settings + "_" +
                     std::to_string(info.param.rotations);
  std::string clean;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) clean += c;
  return clean + "_" + std::to_string(info.index);
}

class LogrotateE2E : public ::testing::TestWithParam<RotationCase> {
 protected:
  void SetUp() override {
    if (!have_logrotate()) GTEST_SKIP() << "logrotate or faketime not installed";
  }
};

// logrotate rotates both logs once to three times between two runs (a run
// missed), renaming or copying and truncating them, compressed at once or a
// day later, numbered or dated, beside the log or in another folder: every
// transfer written before each rotation and after the last one counts
// exactly once, and a third run counts none again.
TEST_P(LogrotateE2E, EveryTransferCountsOnce) {
  const RotationCase& c = GetParam();
  LinuxBbs bbs;
  if (c.rotated_log != nullptr) {
    std::string config = bbs.read("tly.cfg");
    for (const char* log : {"max.log", "binkd.log"}) {
      std::string value = c.rotated_log;
      if (value.find('@') != std::string::npos) value.replace(value.find('@'), 1, log);
      config += "ROTATED_LOG " + value + "\r\n";
    }
    bbs.write("tly.cfg", config);
  }
  const std::string settings = std::string("rotate 14\n") + c.method + "\n" + c.settings;
  append_transfers(bbs, 1);
  ASSERT_EQ(bbs.run(e2e::tly2_exe()).status, 0);
  for (int r = 1; r <= c.rotations; ++r) {
    append_transfers(bbs, 1 + r);
    logrotate(bbs, settings, 10 + r);
  }
  append_transfers(bbs, 2 + c.rotations);

  const int transfers = 2 + c.rotations;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const e2e::RunResult result = bbs.run(e2e::tly2_exe());
    ASSERT_EQ(result.status, 0);
    EXPECT_FALSE(mentions(result.output, "may be missing")) << result.output;
    EXPECT_FALSE(mentions(result.output, "\n- ")) << result.output;
    EXPECT_EQ(bbs.counter("spool/file/uncheck/files.bbs", "bar.zip"),
              "[" + std::string(transfers < 10 ? "0" : "") + std::to_string(transfers) + "]");
    EXPECT_EQ(bbs.counter("data/files/util/files.bbs", "foo.zip"),
              "[" + std::string(3 + transfers < 10 ? "0" : "") + std::to_string(3 + transfers) +
                  "]");
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, LogrotateE2E, ::testing::ValuesIn(rotation_cases()),
                         rotation_case_name);

// What no kept file holds is told, in the console and in the program log:
// the stored line rotated away (rotate 1 with three rotations between two
// runs: the kept lines after its time count, and the gap is reported with
// both times), and a compressed file damaged in the chain (read up to the
// damage, reported once). A third run counts nothing again and reports
// nothing.
TEST(LogrotateReportE2E, WhatIsLostIsReported) {
  if (!have_logrotate()) GTEST_SKIP() << "logrotate or faketime not installed";
  const struct {
    const char* name;
    const char* settings;
    const char* damaged;  // cut to its gzip header, or nullptr
    int counted;          // transfers 1 to 5 of each log that count
    std::vector<std::string> reports;
  } cases[] = {
      {"rotated away",
       "rotate 1\ncopytruncate\ncompress",
       nullptr,
       3,
       {"- No kept file of log/max.log holds the last line read: transfers between "
        "16 Dec 17:01:00 and 16 Dec 17:04:00 may be missing",
        "- No kept file of log/binkd.log holds the last line read: transfers between "
        "16 Dec 17:01:30 and 16 Dec 17:04:30 may be missing"}},
      {"damaged in the chain",
       "rotate 14\ncreate\ncompress",
       ".2.gz",
       4,
       {"- Rotated log log/max.log.2.gz is read up to its damage: the compressed data ends "
        "early, after 10 bytes",
        "- Rotated log log/binkd.log.2.gz is read up to its damage: the compressed data ends "
        "early, after 10 bytes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinuxBbs bbs;
    append_transfers(bbs, 1);
    ASSERT_EQ(bbs.run(e2e::tly2_exe()).status, 0);
    ASSERT_EQ(0, std::remove(bbs.file("tly.log").c_str()));  // the first run's
    for (int r = 1; r <= 3; ++r) {
      append_transfers(bbs, 1 + r);
      logrotate(bbs, c.settings, 10 + r);
    }
    append_transfers(bbs, 5);
    if (c.damaged != nullptr) {
      for (const char* log : {"log/max.log", "log/binkd.log"}) {
        const std::string file = std::string(log) + c.damaged;
        bbs.write(file, bbs.read(file).substr(0, 10));
      }
    }
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      const e2e::RunResult result = bbs.run(e2e::tly2_exe());
      ASSERT_EQ(result.status, 0);
      std::vector<std::string> errors;
      for (const std::string& line : e2e::lines_of(result.output))
        if (line.rfind("- ", 0) == 0) errors.push_back(line);
      EXPECT_EQ(errors, run == 0 ? c.reports : std::vector<std::string>()) << result.output;
      std::vector<std::string> logged;
      for (const std::string& message : e2e::log_messages(bbs.read("tly.log")))
        if (message.rfind("- ", 0) == 0) logged.push_back(message);
      EXPECT_EQ(logged, c.reports);
      EXPECT_EQ(bbs.counter("spool/file/uncheck/files.bbs", "bar.zip"),
                "[0" + std::to_string(c.counted) + "]");
      EXPECT_EQ(bbs.counter("data/files/util/files.bbs", "foo.zip"),
                "[0" + std::to_string(3 + c.counted) + "]");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, CountLinuxE2E,
                         ::testing::Values(e2e::tly32_exe(), e2e::tly2_exe()));

}  // namespace
