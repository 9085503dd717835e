// End-to-end runs of the catalogue maintenance (-u, -i): a small BBS in a
// temporary directory, the real programs run in it, and the catalogues, their
// backups and the other files they leave compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e_util.h"
#include "fixtures/fixtures.h"

namespace {

const char* const kMissing = "<missing>";

// A BBS whose drive F: is the temporary directory. Areas are added with a
// host folder below it (lower case, so the DOS names are matched without
// regard to case) and a catalogue `files.bbs` in it.
class Bbs {
 public:
  std::vector<std::string> config;

  // Adds an area whose download folder is `folder` ("files/a"); `catalogue`
  // is the catalogue's content, or kMissing for none.
  void add_area(const std::string& name, const std::string& folder, const std::string& catalogue,
                const std::string& filesbbs_field = "") {
    std::string dos = "F:\\";
    for (char c : folder) dos += c == '/' ? '\\' : c;
    area_dat_ += fixtures::area_v2_record(name, dos + "\\", filesbbs_field);
    e2e::make_dirs(dir_.file(folder));
    if (catalogue != kMissing) e2e::write_file(catalogue_path(folder), catalogue);
  }

  std::string file(const std::string& relative) const { return dir_.file(relative); }
  std::string catalogue_path(const std::string& folder) const {
    return dir_.file(folder + "/files.bbs");
  }
  // The backup in whichever case the program named it.
  std::string backup_path(const std::string& folder) const {
    return e2e::any_case(dir_.file(folder + "/FILESFILES.SAV"));
  }
  std::string new_path(const std::string& folder) const {
    return dir_.file(folder + "/FILESFILES.NEW");
  }

  void set_mtime(const std::string& path, int64_t seconds) const {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
  }

  void set_last_run(uint32_t seconds) const {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((seconds >> (8 * i)) & 0xFF);
    e2e::write_file(file("LASTRUN.DAT"), bytes);
  }
  // The time in the timestamp file's first four bytes, or -1 when it has none.
  int64_t last_run() const {
    const std::string bytes = e2e::read_file(file("LASTRUN.DAT"));
    if (bytes == kMissing || bytes.size() < 4) return -1;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
  }

  e2e::RunResult run(const std::string& program, const std::vector<std::string>& args) {
    e2e::write_file(file("tly.cfg"), e2e::crlf(config));
    e2e::write_file(file("AREA.DAT"), area_dat_);
    return e2e::run(program, args, dir_.path(), {{"TLY_DRIVE_F", dir_.path()}});
  }

  std::vector<std::string> log() const {
    return e2e::log_messages(e2e::read_file(file("TLY.LOG")));
  }

 private:
  e2e::TempDir dir_;
  std::string area_dat_;
};

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

class UpdateE2E : public ::testing::TestWithParam<std::string> {};

// The entries of every kind, with LF and CR LF line ends, a last line without
// a line end and a Ctrl-Z as the very last byte.
TEST_P(UpdateE2E, InitRewritesEveryEntryAndKeepsTheLinesAsReadInTheBackup) {
  Bbs bbs;
  const std::string long_desc(3000, 'd');
  const std::string mixed =
      "foo.zip A tool\n"
      "FOO2.ZIP /b [5] A tool\r\n"
      "-- a comment line\n"
      "   continued description\r\n"
      "\n"
      "bar.zip\n"
      "new.zip [NEW] Fresh\n"
      "verylongname.zip x\n"
      "cr.zip with\ra lone CR\n"
      "sub.zip keeps \x1A inside\n"
      "big.zip " +
      long_desc +
      "\n"
      "last.zip no line end\x1A";
  bbs.add_area("Mixed", "files/mixed", mixed);
  bbs.add_area("Crlf", "files/crlf", "A.ZIP [7] one\r\nB.ZIP two\r\n\x1A");
  bbs.add_area("Empty", "files/empty", "");
  // Every line with CR LF, as a rewrite leaves it: the backup is the old
  // catalogue's own file where the host can give it a hard link (no
  // copy written, nothing freed by the rewrite).
  const std::string standard = "A.ZIP        [07] one\r\n-- comment\r\n\r\nB.ZIP two\r\n";
  bbs.add_area("Standard", "files/standard", standard);
  struct stat old_catalogue {};
  ASSERT_EQ(0, stat(bbs.catalogue_path("files/standard").c_str(), &old_catalogue));
  // Backups of an earlier run are replaced. A new file that an older
  // version left is not this run's: the new content goes through a
  // temporary file of its own.
  e2e::write_file(bbs.backup_path("files/crlf"), "old backup\r\nmore\r\n");
  e2e::write_file(bbs.backup_path("files/standard"), "old backup\r\n");
  e2e::write_file(bbs.new_path("files/crlf"), "stale\r\n");
  bbs.set_last_run(2000000000);  // newer than every catalogue: only -i rewrites

  e2e::RunResult result = bbs.run(GetParam(), {"-i"});
  EXPECT_EQ(1, result.status);

  // The line end of the first line, LF, where the host keeps line ends (the
  // BBS on a POSIX host writes LF); CR LF from a Windows program.
  const std::string end = e2e::per_host(GetParam(), "\n", "\r\n");
  EXPECT_EQ(e2e::joined({"FOO.ZIP      [00] A tool", "FOO2.ZIP     /b [05] A tool",
                         "-- a comment line", "   continued description", "", "BAR.ZIP      [00] ",
                         "NEW.ZIP      [00] Fresh", "VERYLONGNAME.ZIP [00] x",
                         "CR.ZIP       [00] with\ra lone CR", "SUB.ZIP      [00] keeps \x1A inside",
                         "BIG.ZIP      [00] " + long_desc, "LAST.ZIP     [00] no line end"},
                        end),
            e2e::read_file(bbs.catalogue_path("files/mixed")));
  EXPECT_EQ(
      e2e::joined({"foo.zip A tool", "FOO2.ZIP /b [5] A tool", "-- a comment line",
                   "   continued description", "", "bar.zip", "new.zip [NEW] Fresh",
                   "verylongname.zip x", "cr.zip with\ra lone CR", "sub.zip keeps \x1A inside",
                   "big.zip " + long_desc, "last.zip no line end"},
                  end),
      e2e::read_file(bbs.backup_path("files/mixed")));

  EXPECT_EQ(e2e::crlf({"A.ZIP        [07] one", "B.ZIP        [00] two"}),
            e2e::read_file(bbs.catalogue_path("files/crlf")));
  EXPECT_EQ(e2e::crlf({"A.ZIP [7] one", "B.ZIP two"}),
            e2e::read_file(bbs.backup_path("files/crlf")));

  EXPECT_EQ("", e2e::read_file(bbs.catalogue_path("files/empty")));
  EXPECT_EQ("", e2e::read_file(bbs.backup_path("files/empty")));

  EXPECT_EQ(e2e::crlf({"A.ZIP        [07] one", "-- comment", "", "B.ZIP        [00] two"}),
            e2e::read_file(bbs.catalogue_path("files/standard")));
  EXPECT_EQ(standard, e2e::read_file(bbs.backup_path("files/standard")));
  if (!e2e::windows_program(GetParam())) {
    struct stat backup {};
    ASSERT_EQ(0, stat(bbs.backup_path("files/standard").c_str(), &backup));
    EXPECT_EQ(old_catalogue.st_ino, backup.st_ino);
  }

  EXPECT_EQ("stale\r\n", e2e::read_file(bbs.new_path("files/crlf")));
  for (const char* folder : {"files/mixed", "files/empty", "files/standard"}) {
    EXPECT_FALSE(e2e::exists(bbs.new_path(folder))) << folder;
    for (const auto& entry : std::filesystem::directory_iterator(bbs.file(folder)))
      EXPECT_EQ(entry.path().filename().string().find(".tly-new"), std::string::npos);
  }

  const std::vector<std::string> log = bbs.log();
  EXPECT_TRUE(contains(log, ": Updating FILES.BBS"));
  EXPECT_TRUE(contains(
      log, "+ Processing File " + e2e::per_host(GetParam(), bbs.file("files/mixed/files.bbs"),
                                                "F:\\FILES\\MIXED\\FILES.BBS")));
  EXPECT_TRUE(contains(log, "* Processed 4 Areas out of 4 with 13 Files"));
}

TEST_P(UpdateE2E, CleaningSettingsActOnEveryLineAsRead) {
  struct Case {
    std::vector<std::string> settings;
    std::string entry;    // the entry line as rewritten
    std::string comment;  // the comment line as rewritten
  };
  const std::string tail(30, 'w');
  const std::string entry = "a.zip x\xFFy\x1Bz\x1A" + tail;
  const std::string comment = "-x\xFF";
  const Case cases[] = {
      {{}, "A.ZIP        [00] x\xFFy\x1Bz\x1A" + tail, comment},
      {{"KILL_ASC255 1"}, "A.ZIP        [00] x y\x1Bz\x1A" + tail, "-x "},
      {{"KILL_ASC255 1", "KILL_CHAR 32"}, "A.ZIP        [00] x y\x1Bz\x1A" + tail, "-x "},
      {{"KILL_ASC255 1", "KILL_CHAR 46"}, "A.ZIP        [00] x.y\x1Bz\x1A" + tail, "-x."},
      {{"KILL_CTRLZ 1", "KILL_CHAR 46"}, "A.ZIP        [00] x\xFFy.z\x1A" + tail, comment},
      {{"KILL_ASC255 1", "KILL_CTRLZ 1", "KILL_CHAR 0"}, "A.ZIP        [00] xyz\x1A" + tail, "-x"},
      {{"TRUNC_LINE 14"}, "A.ZIP        [00] x\xFFy\x1Bz\x1Aww", comment},
      {{"TRUNC_LINE 12"}, "A.ZIP        [00] x\xFFy\x1Bz\x1A" + tail, comment},
  };
  for (const Case& c : cases) {
    const std::string settings = ::testing::PrintToString(c.settings);
    Bbs bbs;
    bbs.config = c.settings;
    bbs.add_area("Area", "area", entry + "\r\n" + comment + "\r\n");
    ASSERT_EQ(1, bbs.run(GetParam(), {"-i"}).status) << settings;
    EXPECT_EQ(e2e::crlf({c.entry, c.comment}), e2e::read_file(bbs.catalogue_path("area")))
        << settings;
    EXPECT_EQ(e2e::crlf({entry, comment}), e2e::read_file(bbs.backup_path("area"))) << settings;
  }
}

// Times: equal is unchanged, one second later is changed; a missing timestamp
// file counts as now, an empty one as 1970; the new time is stored at the end.
TEST_P(UpdateE2E, UpdateRewritesOnlyCataloguesChangedSinceTheLastRun) {
  const int64_t stamp = 1000000000;
  const std::string catalogue = "a.zip one\r\n";
  const std::string rewritten = e2e::crlf({"A.ZIP        [00] one"});
  const int64_t future = static_cast<int64_t>(std::time(nullptr)) + 3600;

  {
    SCOPED_TRACE("stored time");
    Bbs bbs;
    bbs.config = {"FBP_LOG fbp.txt"};
    bbs.add_area("Equal", "equal", catalogue);
    bbs.add_area("Later", "later", catalogue);
    bbs.add_area("Earlier", "earlier", catalogue);
    bbs.set_mtime(bbs.catalogue_path("equal"), stamp);
    bbs.set_mtime(bbs.catalogue_path("later"), stamp + 1);
    bbs.set_mtime(bbs.catalogue_path("earlier"), stamp - 1);
    bbs.set_last_run(stamp);
    // The program reads the fine clock; time() may still show the last
    // second for a few milliseconds after the fine clock turned.
    const auto fine_now = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
    const int64_t before = fine_now();
    EXPECT_EQ(1, bbs.run(GetParam(), {"-u"}).status);
    const int64_t after = fine_now();
    EXPECT_EQ(catalogue, e2e::read_file(bbs.catalogue_path("equal")));
    EXPECT_EQ(rewritten, e2e::read_file(bbs.catalogue_path("later")));
    EXPECT_EQ(catalogue, e2e::read_file(bbs.catalogue_path("earlier")));
    EXPECT_FALSE(e2e::exists(bbs.backup_path("equal")));
    EXPECT_EQ(e2e::crlf({"Later"}), e2e::read_file(bbs.file("fbp.txt")));
    EXPECT_TRUE(contains(bbs.log(), "* Processed 1 Areas out of 3 with 1 Files"));
    EXPECT_GE(bbs.last_run(), before);
    EXPECT_LE(bbs.last_run(), after);

    // The next run sees nothing changed, and the processed-areas file is
    // written anew.
    EXPECT_EQ(1, bbs.run(GetParam(), {"-u"}).status);
    EXPECT_EQ("", e2e::read_file(bbs.file("fbp.txt")));
    EXPECT_EQ(rewritten, e2e::read_file(bbs.catalogue_path("later")));
  }
  {
    SCOPED_TRACE("missing timestamp file");
    Bbs bbs;
    bbs.add_area("Past", "past", catalogue);
    bbs.add_area("Future", "future", catalogue);
    bbs.set_mtime(bbs.catalogue_path("past"), stamp);
    bbs.set_mtime(bbs.catalogue_path("future"), future);
    EXPECT_EQ(1, bbs.run(GetParam(), {"-u"}).status);
    EXPECT_EQ(catalogue, e2e::read_file(bbs.catalogue_path("past")));
    EXPECT_EQ(rewritten, e2e::read_file(bbs.catalogue_path("future")));
    EXPECT_GT(bbs.last_run(), stamp);
  }
  {
    SCOPED_TRACE("empty timestamp file");
    Bbs bbs;
    bbs.add_area("Past", "past", catalogue);
    bbs.set_mtime(bbs.catalogue_path("past"), stamp);
    e2e::write_file(bbs.file("LASTRUN.DAT"), "");
    EXPECT_EQ(1, bbs.run(GetParam(), {"-u"}).status);
    EXPECT_EQ(rewritten, e2e::read_file(bbs.catalogue_path("past")));
    EXPECT_GT(bbs.last_run(), stamp);
  }
}

TEST_P(UpdateE2E, MissingCatalogueIsReportedAndSkipped) {
  for (bool missing_last : {true, false}) {
    SCOPED_TRACE(missing_last ? "missing last" : "missing first");
    Bbs bbs;
    if (!missing_last) bbs.add_area("Gone", "gone", kMissing);
    bbs.add_area("Here", "here", "a.zip one\r\n");
    if (missing_last) bbs.add_area("Gone", "gone", kMissing);
    e2e::RunResult result = bbs.run(GetParam(), {"-i"});
    EXPECT_EQ(missing_last ? 255 : 1, result.status);
    EXPECT_EQ(e2e::crlf({"A.ZIP        [00] one"}), e2e::read_file(bbs.catalogue_path("here")));
    const std::vector<std::string> log = bbs.log();
    bool reported = false;
    for (const std::string& line : log) {
      const std::string gone =
          e2e::per_host(GetParam(), bbs.file("gone/FILES.BBS"), "F:\\GONE\\FILES.BBS");
      if (line.rfind("- " + gone + ": ", 0) == 0) reported = true;
    }
    EXPECT_TRUE(reported) << ::testing::PrintToString(log);
    EXPECT_TRUE(contains(log, "* Processed 1 Areas out of 2 with 1 Files"));
    EXPECT_GT(bbs.last_run(), 0);
  }
}

// Two commands run after each rewritten catalogue, in configuration order,
// with the host paths of the catalogue and its backup; the second copies the
// catalogue by its token. The Windows program's commands run in cmd.exe,
// whose echo ends a line with CR LF and which copies with `type`, and see the
// DOS paths, which are the host's there.
TEST_P(UpdateE2E, ExecLinesRunInOrderWithTheCataloguePaths) {
  const bool windows = e2e::windows_program(GetParam());
  Bbs bbs;
  bbs.config = {"EXEC_LINE echo first $FILES_BBS$ $FILES_SAV$>> commands.txt",
                std::string("EXEC_LINE ") + (windows ? "type" : "cat") +
                    " $FILES_BBS$ >> copies.txt && echo second>> commands.txt"};
  bbs.add_area("One", "one", "a.zip one\r\n");
  bbs.add_area("Two", "two", "b.zip two\r\n");
  ASSERT_EQ(1, bbs.run(GetParam(), {"-i"}).status);
  const std::string eol = windows ? "\r\n" : "\n";
  std::string expected;
  for (const char* folder : {"one", "two"}) {
    const std::string dos = folder == std::string("one") ? "F:\\ONE\\" : "F:\\TWO\\";
    expected += "first " + (windows ? dos + "FILES.BBS" : bbs.catalogue_path(folder)) + " " +
                (windows ? dos + "FILESFILES.SAV" : bbs.backup_path(folder)) + eol + "second" + eol;
  }
  EXPECT_EQ(expected, e2e::read_file(bbs.file("commands.txt")));
  EXPECT_EQ(e2e::crlf({"A.ZIP        [00] one", "B.ZIP        [00] two"}),
            e2e::read_file(bbs.file("copies.txt")));
}

// Without commands the catalogues are put in place together, with a command
// one at a time: both leave the same catalogues and backups, also for a
// catalogue that two areas share (its second rewrite reads the first), and
// no journal or temporary file behind.
TEST_P(UpdateE2E, CataloguesPutInPlaceTogetherOrOneAtATimeAlike) {
  const bool windows = e2e::windows_program(GetParam());
  std::vector<std::string> results[2];
  for (int with_command = 0; with_command < 2; ++with_command) {
    Bbs bbs;
    if (with_command) bbs.config = {windows ? "EXEC_LINE rem" : "EXEC_LINE true"};
    bbs.add_area("One", "one", "a.zip one\r\nb.zip [7] two\r\n");
    bbs.add_area("Shared", "shared", "c.zip three\r\n");
    bbs.add_area("Shared again", "other", kMissing, "F:\\SHARED\\FILES.BBS");
    bbs.add_area("Two", "two", " comment\r\nd.zip four");
    ASSERT_EQ(1, bbs.run(GetParam(), {"-i"}).status);
    for (const char* folder : {"one", "shared", "two"}) {
      results[with_command].push_back(e2e::read_file(bbs.catalogue_path(folder)));
      results[with_command].push_back(e2e::read_file(bbs.backup_path(folder)));
      EXPECT_FALSE(e2e::exists(bbs.new_path(folder))) << folder;
      for (const auto& entry : std::filesystem::directory_iterator(bbs.file(folder)))
        EXPECT_EQ(entry.path().filename().string().find(".tly-new"), std::string::npos);
    }
    EXPECT_FALSE(e2e::exists(bbs.file("LASTRUN.DAT.JNL")));
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0][2], e2e::crlf({"C.ZIP        [00] three"}));
  EXPECT_EQ(results[0][3], e2e::crlf({"C.ZIP        [00] three"}));  // the first rewrite
}

// Two catalogues in one folder whose names give one new file and one backup
// (AREA7.BBS and AREA7.LST): each is rewritten whole, in a batch or on its
// own, and the backup holds the second as read.
TEST_P(UpdateE2E, CataloguesThatShareTheirNewFileAreEachRewrittenWhole) {
  const bool windows = e2e::windows_program(GetParam());
  for (int with_command = 0; with_command < 2; ++with_command) {
    Bbs bbs;
    if (with_command) bbs.config = {windows ? "EXEC_LINE rem" : "EXEC_LINE true"};
    bbs.add_area("Bbs", "same", kMissing, "F:\\SAME\\AREA7.BBS");
    bbs.add_area("Lst", "lists", kMissing, "F:\\SAME\\AREA7.LST");
    e2e::write_file(bbs.file("same/AREA7.BBS"), "a.zip one\r\nb.zip [7] two\r\n");
    e2e::write_file(bbs.file("same/AREA7.LST"), "c.zip three\r\n");
    ASSERT_EQ(1, bbs.run(GetParam(), {"-i"}).status);
    EXPECT_EQ(e2e::read_file(bbs.file("same/AREA7.BBS")),
              e2e::crlf({"A.ZIP        [00] one", "B.ZIP        [07] two"}))
        << with_command;
    EXPECT_EQ(e2e::read_file(bbs.file("same/AREA7.LST")), e2e::crlf({"C.ZIP        [00] three"}))
        << with_command;
    EXPECT_EQ(e2e::read_file(bbs.file("same/AREA7FILES.SAV")), e2e::crlf({"c.zip three"}))
        << with_command;
    EXPECT_FALSE(e2e::exists(bbs.file("same/AREA7FILES.NEW"))) << with_command;
  }
}

// A new file configured to the backup's name is left to the backup: the
// catalogue is rewritten and its backup kept.
TEST_P(UpdateE2E, NewFileNamedLikeTheBackupLeavesTheBackup) {
  Bbs bbs;
  bbs.config = {"FILESNEW FILES.SAV"};
  bbs.add_area("One", "one", "a.zip one\r\n");
  ASSERT_EQ(1, bbs.run(GetParam(), {"-i"}).status);
  EXPECT_EQ(e2e::read_file(bbs.catalogue_path("one")), e2e::crlf({"A.ZIP        [00] one"}));
  EXPECT_EQ(e2e::read_file(bbs.backup_path("one")), e2e::crlf({"a.zip one"}));
}

// A backup that cannot be written leaves the catalogue as it was and no new
// catalogue behind; the walk goes on, and the timestamp keeps its old time so
// that the next run looks at the catalogue again.
TEST_P(UpdateE2E, BackupThatCannotBeOpenedLeavesTheCatalogueWhole) {
  const bool windows = e2e::windows_program(GetParam());
  Bbs bbs;
  bbs.config = {"EXEC_LINE echo ran $FILES_BBS$>> commands.txt"};
  bbs.add_area("Blocked", "blocked", "a.zip one\r\n");
  bbs.add_area("Fine", "fine", "b.zip two\r\n");
  bbs.set_mtime(bbs.catalogue_path("blocked"), 1000000000 + 10);
  bbs.set_mtime(bbs.catalogue_path("fine"), 1000000000 + 10);
  bbs.set_last_run(1000000000);
  const std::string last_run = e2e::read_file(bbs.file("LASTRUN.DAT"));
  e2e::make_dirs(bbs.backup_path("blocked"));  // a folder where the backup should go
  ASSERT_EQ(1, bbs.run(GetParam(), {"-u"}).status);
  EXPECT_EQ("a.zip one\r\n", e2e::read_file(bbs.catalogue_path("blocked")));
  EXPECT_FALSE(e2e::exists(bbs.new_path("blocked")));
  EXPECT_EQ(e2e::crlf({"B.ZIP        [00] two"}), e2e::read_file(bbs.catalogue_path("fine")));
  EXPECT_TRUE(contains(
      bbs.log(), "- Error opening File " + e2e::per_host(GetParam(), bbs.backup_path("blocked"),
                                                         "F:\\BLOCKED\\FILESFILES.SAV")));
  EXPECT_EQ(windows ? "ran F:\\FINE\\FILES.BBS\r\n" : "ran " + bbs.catalogue_path("fine") + "\n",
            e2e::read_file(bbs.file("commands.txt")));
  EXPECT_TRUE(contains(bbs.log(), "* Processed 2 Areas out of 2 with 1 Files"));
  EXPECT_TRUE(contains(bbs.log(), "- 1 catalogue(s) not rewritten, " +
                                      e2e::per_host(GetParam(), "LASTRUN.DAT", ".\\LASTRUN.DAT") +
                                      " keeps the time of the last run"));
  EXPECT_EQ(last_run, e2e::read_file(bbs.file("LASTRUN.DAT")));

  // Repaired, the next -u run rewrites it.
  std::filesystem::remove(bbs.backup_path("blocked"));
  ASSERT_EQ(1, bbs.run(GetParam(), {"-u"}).status);
  EXPECT_EQ(e2e::crlf({"A.ZIP        [00] one"}), e2e::read_file(bbs.catalogue_path("blocked")));
  EXPECT_NE(last_run, e2e::read_file(bbs.file("LASTRUN.DAT")));
}

// A catalogue that the counting pass rewrote is changed for the maintenance
// of the same run, and the counters it raised survive the rewrite.
TEST_P(UpdateE2E, CountingAndMaintenanceInOneRun) {
  Bbs bbs;
  bbs.config = {"LOGFILE .\\BINK.LOG", "SNAPSHOT .\\BINK.SNP"};
  bbs.add_area("Counted", "m", "FOO.ZIP A tool\r\nbar.zip Other\r\n");
  bbs.add_area("Quiet", "q", "baz.zip Unchanged\r\n");
  bbs.set_mtime(bbs.catalogue_path("m"), 1000000000 - 10);
  bbs.set_mtime(bbs.catalogue_path("q"), 1000000000 - 10);
  bbs.set_last_run(1000000000);
  e2e::write_file(bbs.file("BINK.LOG"), "+ 14 Dec 19:41:00 MAX  DL-Z: F:\\M\\FOO.ZIP\r\n");
  ASSERT_EQ(1, bbs.run(GetParam(), {"-m", "-u"}).status);
  EXPECT_EQ(e2e::crlf({"FOO.ZIP      [01] A tool", "BAR.ZIP      [00] Other"}),
            e2e::read_file(bbs.catalogue_path("m")));
  // The maintenance's backup holds the catalogue as the counting pass left it.
  EXPECT_EQ(e2e::crlf({"FOO.ZIP      [01] A tool", "bar.zip Other"}),
            e2e::read_file(bbs.backup_path("m")));
  EXPECT_EQ("baz.zip Unchanged\r\n", e2e::read_file(bbs.catalogue_path("q")));
  EXPECT_TRUE(contains(bbs.log(), "* Processed 1 Areas out of 2 with 2 Files"));
}

// Where names have case, an entry is named as its file in the area's
// download folder is spelt: the exact spelling, else the one file that
// matches without regard to case; no file or case twins leave the rule
// (upper case). The backup is named in the catalogue's case. A Windows
// program upper-cases every name, as the BBS's own hosts did.
TEST_P(UpdateE2E, EntriesNamedAsTheirFilesAreSpelt) {
  struct Spelling {
    std::string entry, file, posix;  // file: "" none, "a|b" case twins
  };
  const Spelling spellings[] = {
      {"Exact.Zip", "Exact.Zip", "Exact.Zip"},        // as on disk
      {"LOWER.ZIP", "lower.zip", "lower.zip"},        // the BBS's upload in lower case
      {"mixed.zip", "Mixed.ZIP", "Mixed.ZIP"},        // typed otherwise by the sysop
      {"twin.zip", "Twin.zip|TWIN.ZIP", "TWIN.ZIP"},  // twins: the rule
      {"Twin.zip", "Twin.zip|TWIN.ZIP", "Twin.zip"},  // ... unless one is exact
      {"gone.zip", "", "GONE.ZIP"},                   // no file: the rule
  };
  Bbs bbs;
  std::string catalogue, expected;
  for (const Spelling& s : spellings) {
    catalogue += s.entry + " [3] x\n";
    const std::string name = e2e::per_host(GetParam(), s.posix, e2e::upper(s.entry));
    expected += name + std::string(name.size() < 12 ? 12 - name.size() : 0, ' ') + " [03] x" +
                e2e::per_host(GetParam(), "\n", "\r\n");
  }
  bbs.add_area("Spelt", "spelt", catalogue);
  for (const Spelling& s : spellings) {
    for (size_t from = 0; !s.file.empty() && from <= s.file.size();) {
      const size_t bar = std::min(s.file.find('|', from), s.file.size());
      e2e::write_file(bbs.file("spelt/" + s.file.substr(from, bar - from)), "data");
      from = bar + 1;
    }
  }
  // A catalogue outside its download folder: the download folder spells.
  bbs.add_area("Apart", "apart", kMissing, "F:\\LISTS\\APART.BBS");
  e2e::write_file(bbs.file("lists/apart.bbs"), "other.zip x\n");
  e2e::write_file(bbs.file("apart/Other.Zip"), "data");

  ASSERT_EQ(1, bbs.run(GetParam(), {"-i"}).status);
  EXPECT_EQ(expected, e2e::read_file(bbs.catalogue_path("spelt")));
  EXPECT_EQ(e2e::per_host(GetParam(), "Other.Zip    [00] x\n", "OTHER.ZIP    [00] x\r\n"),
            e2e::read_file(bbs.file("lists/apart.bbs")));
  const std::string backup =
      e2e::per_host(GetParam(), "spelt/filesfiles.sav", "spelt/FILESFILES.SAV");
  EXPECT_EQ(e2e::joined(e2e::lines_of(catalogue), e2e::per_host(GetParam(), "\n", "\r\n")),
            e2e::read_file(bbs.file(backup)));
  EXPECT_EQ(e2e::per_host(GetParam(), "apartfiles.sav", "APARTFILES.SAV"),
            std::filesystem::path(e2e::any_case(bbs.file("lists/APARTFILES.SAV"))).filename());
}

// Where the host keeps line ends, a catalogue keeps those of its first line
// through the counting and the maintenance, and its backup takes them too;
// a Windows program writes CR LF.
TEST_P(UpdateE2E, CataloguesKeepTheLineEndsOfTheirFirstLine) {
  struct Case {
    std::string folder, catalogue, end;  // end: where the host keeps them
  };
  const Case cases[] = {
      {"lf", "A.ZIP [1] one\nB.ZIP two\n", "\n"},
      {"crlf", "A.ZIP [1] one\r\nB.ZIP two\r\n", "\r\n"},
      {"mixlf", "A.ZIP [1] one\nB.ZIP two\r\n", "\n"},
      {"mixcrlf", "A.ZIP [1] one\r\nB.ZIP two\n", "\r\n"},
  };
  Bbs bbs;
  bbs.config = {"LOGFILE .\\BINK.LOG", "SNAPSHOT .\\BINK.SNP"};
  std::string log;
  for (const Case& c : cases) {
    bbs.add_area(c.folder, c.folder, c.catalogue);
    std::string dos = c.folder;
    log += "+ 14 Dec 19:41:00 MAX  DL-Z: F:\\" + e2e::upper(dos) + "\\A.ZIP\r\n";
  }
  e2e::write_file(bbs.file("BINK.LOG"), log);

  ASSERT_EQ(0, bbs.run(GetParam(), {"-m"}).status);  // the counting's value
  for (const Case& c : cases) {
    const std::string end = e2e::per_host(GetParam(), c.end, "\r\n");
    EXPECT_EQ(e2e::joined({"A.ZIP        [02] one", "B.ZIP two"}, end),
              e2e::read_file(bbs.catalogue_path(c.folder)))
        << c.folder;
    EXPECT_EQ(e2e::joined({"A.ZIP [1] one", "B.ZIP two"}, end),
              e2e::read_file(bbs.backup_path(c.folder)))
        << c.folder;
  }
  ASSERT_EQ(1, bbs.run(GetParam(), {"-i"}).status);
  for (const Case& c : cases) {
    const std::string end = e2e::per_host(GetParam(), c.end, "\r\n");
    EXPECT_EQ(e2e::joined({"A.ZIP        [02] one", "B.ZIP        [00] two"}, end),
              e2e::read_file(bbs.catalogue_path(c.folder)))
        << c.folder;
  }
}

// The programs differ only in how they compare times from 2038 on.
TEST(UpdateE2EFlavour, TimesFrom2038AreLaterForTly2Only) {
  for (const std::string& program : {e2e::tly2_exe(), e2e::tly32_exe()}) {
    Bbs bbs;
    bbs.add_area("Area", "area", "a.zip one\n");
    bbs.set_mtime(bbs.catalogue_path("area"), 2200000000LL);
    bbs.set_last_run(2000000000);
    ASSERT_EQ(1, bbs.run(program, {"-u"}).status);
    const bool rewritten = e2e::read_file(bbs.catalogue_path("area")) != "a.zip one\n";
    EXPECT_EQ(program == e2e::tly2_exe(), rewritten) << program;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, UpdateE2E, ::testing::Values(e2e::tly2_exe(), e2e::tly32_exe()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.index == 0 ? std::string("tly2") : std::string("tly32");
                         });

}  // namespace
