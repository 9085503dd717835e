// End-to-end runs of the download counting (-m): a small BBS with its logs in
// a temporary directory, the real programs run in it under a fixed clock, and
// the catalogues, backups, snapshots, statistics file and program log they
// leave compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "e2e_util.h"
#include "fixtures/fixtures.h"

namespace {

using e2e::crlf;

const char* const kMissing = "<missing>";
const char* const kFakeTime = "2025-06-15 12:00:00";
const char* const kLogTime = " 15 Jun 12:00:00 TLY  ";

// A BBS whose drive F: is the temporary directory: two areas with
// catalogues (one in the download folder, one named by the area file in
// another folder) and one whose catalogue is missing; the mailer's log with
// its snapshot, and a configured log that does not exist.
class CountBbs {
 public:
  std::vector<std::string> config = {
      "TLY_LOGFILE .\\TLY.LOG",    "DL_STATS .\\DL.STA",        "LOGFILE .\\LOGS\\MAX.LOG",
      "SNAPSHOT .\\LOGS\\MAX.SNP", "LOGFILE .\\LOGS\\BINK.LOG", "SNAPSHOT .\\LOGS\\BINK.SNP",
  };

  CountBbs() {
    area_dat_ = fixtures::area_v2_record("Utilities", "F:\\FILES\\UTIL\\", "") +
                fixtures::area_v2_record("Games", "F:\\FILES\\GAMES\\", "F:\\LISTS\\GAMES.BBS") +
                fixtures::area_v2_record("Missing", "F:\\FILES\\MISS\\", "");
    e2e::make_dirs(file("files/util"));
    e2e::make_dirs(file("files/games"));
    e2e::make_dirs(file("files/miss"));
    e2e::make_dirs(file("logs"));
    e2e::make_dirs(file("lists"));
  }

  void add_area(const std::string& name, const std::string& path, const std::string& filesbbs) {
    area_dat_ += fixtures::area_v2_record(name, path, filesbbs);
  }
  std::string file(const std::string& relative) const { return dir_.file(relative); }
  // A file in whichever case the program named it (a backup beside files.bbs
  // is filesfiles.sav on a POSIX host).
  std::string read(const std::string& relative) const {
    return e2e::read_file(e2e::any_case(file(relative)));
  }
  void write(const std::string& relative, const std::string& bytes) const {
    e2e::write_file(file(relative), bytes);
  }
  void append(const std::string& relative, const std::string& bytes) const {
    write(relative, read(relative) + bytes);
  }

  void prepare() const {
    e2e::write_file(file("tly.cfg"), crlf(config));
    e2e::write_file(file("AREA.DAT"), area_dat_);
  }
  // The programs run under faketime, which is preloaded: a sanitized build
  // must accept its runtime coming second.
  std::vector<std::pair<std::string, std::string>> env() const {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    return {{"TLY_DRIVE_F", dir_.path()}, {"ASAN_OPTIONS", options + "verify_asan_link_order=0"}};
  }

  // `program -m` under the fixed clock.
  e2e::RunResult run(const std::string& program) const {
    prepare();
    return e2e::run("/usr/bin/faketime", {"-f", kFakeTime, program, "-m"}, dir_.path(), env());
  }

  std::vector<std::string> log() const { return e2e::log_messages(read("TLY.LOG")); }

 private:
  e2e::TempDir dir_;
  std::string area_dat_;
};

// The program log's lines for messages written at the fixed clock: each
// message has its level in front ("+ Found 3 fileareas"); an empty text is
// the empty line before each run.
std::string log_text(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& m : messages) {
    text += m.empty() ? "\r\n" : m.substr(0, 1) + kLogTime + m.substr(2) + "\r\n";
  }
  return text;
}

std::string stats_line(const std::string& time, int size, const std::string& file,
                       const std::string& area) {
  return "125 12 14 " + time + " " + std::to_string(size) + " " + file + " " + area + "\r\n";
}

class CountE2E : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { TLY_SKIP_WITHOUT_FAKETIME(); }
  bool windows() const { return GetParam() == e2e::tly32_exe(); }
  // An error report: the Windows program's error text ends with a line feed,
  // which gives an empty line behind it.
  void error(std::vector<std::string>& log, const std::string& text) const {
    log.push_back("- " + text);
    if (windows()) log.push_back("");
  }
  // A path as the program's messages name it: the DOS path a Windows
  // program was given, or the host's path as on disk.
  std::string shown(const std::string& dos, const std::string& host) const {
    return e2e::per_host(GetParam(), host, dos);
  }
  std::vector<std::string> startup() const {
    return {"",
            ": Startup TLY V1.51 ... ",
            "+ Reading Maximus V2.xx-File AREA.DAT",
            "+ Found 3 fileareas",
            ": Processing downloads from Logfiles",
            "- Error accessing File " + shown(".\\LOGS\\MAX.LOG", "logs/MAX.LOG")};
  }
  std::string processing_bink_log() const {
    return "+ Processing " + shown(".\\LOGS\\BINK.LOG", "logs/bink.log") + " (" +
           shown(".\\LOGS\\BINK.SNP", "logs/BINK.SNP") + ")";
  }
};

// Two runs over one growing log: every kind of transfer line, the ignored
// extensions, a TIC, files outside every area, an area without catalogue,
// a line that cannot be read, and a last line still being written.
TEST_P(CountE2E, CountsEachTransferOnceOverTwoRuns) {
  CountBbs bbs;
  bbs.write("files/util/files.bbs",
            crlf({"-- Utilities", "foo.zip A tool", " continued line", "BAR.ZIP    [05] Another",
                  "TICKED.ZIP [3] came with a TIC", "LAST.ZIP   Last one"}));
  bbs.write("lists/games.bbs", crlf({"DOOM.ZIP [09] Shooter"}));
  struct stat games_before {};
  ASSERT_EQ(0, stat(bbs.file("lists/games.bbs").c_str(), &games_before));
  bbs.write("files/util/foo.zip", std::string(1000, 'f'));
  bbs.write("files/util/BAR.ZIP", std::string(2000, 'b'));
  bbs.write("files/util/Ticked.Zip", std::string(300, 't'));
  bbs.write("files/util/LAST.ZIP", std::string(50, 'l'));

  std::vector<std::string> log = {
      "  14 Dec 19:40:00 BINK Begin, BinkleyTerm 2.60",
      "+ 14 Dec 19:41:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP",
      "+ 14 Dec 19:41:01.25 BINK Sent-Z: f:\\files\\util\\bar.zip",
      "  14 Dec 19:41:02 BINK Hydra: Sent F:\\FILES\\UTIL\\FOO.ZIP (1000b)",
      "  a line without time",
  };
  const char* ignored[] = {".PKT", ".TIC", ".RSP", ".REQ", ".CUT", ".HUT", ".mo3",
                           ".TU",  ".WE1", ".TH9", ".FR",  ".SAV", ".SU0"};
  int second = 10;
  for (const char* ext : ignored)
    log.push_back("+ 14 Dec 19:42:" + std::to_string(second++) +
                  " BINK Sent-Z: F:\\FILES\\UTIL\\X" + ext);
  const std::vector<std::string> tail = {
      "+ 14 Dec 19:43:00 BINK Janus: Sent F:\\FILES\\UTIL\\FOO.ZIP",
      "+ 14 Dec 19:43:01 MAX  DL-Z: F:\\ELSEWHERE\\NOAREA.ZIP",
      "+ 14 Dec 19:43:02 MAX  DL-Z: F:\\FILES\\MISS\\GONE.ZIP",
      "+ 14 Dec 19:43:03 MAX  DL-Z: F:\\FILES\\GAMES\\DOOM.ZIP",
      "+ 14 Dec 19:44:00 BINK Sent-Z: F:\\FILES\\UTIL\\TICKED.ZIP",
      "+ 14 Dec 19:44:01 BINK Sent-Z: F:\\FILES\\IN\\TICKED.TIC",
      "+ 14 Dec 19:44:02 MAX  DL-Z: F:\\FILES\\UTIL\\NOTHERE.ZIP",
      "+ 14 Dec 19:44:03 MAX  DL-Z:",
  };
  log.insert(log.end(), tail.begin(), tail.end());
  bbs.write("logs/bink.log", crlf(log) + "+ 14 Dec 19:45:00 MAX  DL-Z: F:\\FILES\\UTIL\\LAST.ZIP");

  // First run: no snapshot yet; the last line is not complete.
  ASSERT_EQ(bbs.run(GetParam()).status, 0);
  std::vector<std::string> first = startup();
  first.push_back(processing_bink_log());
  error(first, shown(".\\LOGS\\BINK.SNP", "logs/BINK.SNP") + ": No such file or directory");
  first.insert(first.end(),
               {": Transfer line could not be read, not counted: + 14 Dec 19:44:03 MAX  DL-Z:",
                "+ Found 23 possible download(s)", ": Download [01] FOO.ZIP <Utilities>",
                ": Download [06] BAR.ZIP <Utilities>", ": Download [02] FOO.ZIP <Utilities>",
                ": Download [03] FOO.ZIP <Utilities>", ": No valid filearea found for NOAREA.ZIP ",
                ": Path F:\\FILES\\MISS\\ not valid"});
  error(first, shown("F:\\FILES\\GAMES\\DOOM.ZIP", bbs.file("files/games/DOOM.ZIP")) +
                   ": No such file or directory");
  first.insert(first.end(),
               {": Download [10] DOOM.ZIP <Games>", ": TICed    [04] TICKED.ZIP <Utilities>",
                "- File NOTHERE.ZIP not found", "+ Processing complete"});
  EXPECT_EQ(bbs.read("TLY.LOG"), log_text(first));

  const std::string util_after_first = crlf(
      {"-- Utilities", "foo.zip      [03] A tool", " continued line", "BAR.ZIP      [06] Another",
       "TICKED.ZIP   [04] came with a TIC", "LAST.ZIP   Last one"});
  EXPECT_EQ(bbs.read("files/util/files.bbs"), util_after_first);
  // The latest transfer into the area found nothing: the backup caught up.
  EXPECT_EQ(bbs.read("files/util/FILESFILES.SAV"), util_after_first);
  EXPECT_EQ(bbs.read("lists/games.bbs"), crlf({"DOOM.ZIP     [10] Shooter"}));
  EXPECT_EQ(bbs.read("lists/GAMESFILES.SAV"), crlf({"DOOM.ZIP [09] Shooter"}));
  if (!e2e::windows_program(GetParam())) {
    // One transfer into a catalogue with CR LF lines: its backup is the old
    // catalogue's own file, nothing copied.
    struct stat games_backup {};
    ASSERT_EQ(0, stat(e2e::any_case(bbs.file("lists/GAMESFILES.SAV")).c_str(), &games_backup));
    EXPECT_EQ(games_before.st_ino, games_backup.st_ino);
  }
  EXPECT_EQ(bbs.read("logs/BINK.SNP"), crlf({"+ 14 Dec 19:44:03 MAX  DL-Z:"}));
  const std::string stats_first = stats_line("19 41 00", 1000, "FOO.ZIP", "Utilities") +
                                  stats_line("19 41 01", 2000, "BAR.ZIP", "Utilities") +
                                  stats_line("19 41 02", 1000, "FOO.ZIP", "Utilities") +
                                  stats_line("19 43 00", 1000, "FOO.ZIP", "Utilities") +
                                  stats_line("19 44 00", 300, "TICKED.ZIP", "Utilities");
  EXPECT_EQ(bbs.read("DL.STA"), stats_first);
  EXPECT_EQ(bbs.read("logs/MAX.SNP"), kMissing);
  for (const char* left : {"files/util/FILESFILES.NEW", "lists/GAMESFILES.NEW"})
    EXPECT_FALSE(e2e::exists(bbs.file(left))) << left;

  // Second run: the last line got its line end and one more transfer came;
  // only these two count.
  bbs.append("logs/bink.log",
             "\r\n" + crlf({"+ 14 Dec 19:46:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
  ASSERT_EQ(bbs.run(GetParam()).status, 0);
  std::vector<std::string> second_run = startup();
  second_run.insert(second_run.end(),
                    {processing_bink_log(), "+ Found 2 possible download(s)",
                     ": Download [01] LAST.ZIP <Utilities>", ": Download [04] FOO.ZIP <Utilities>",
                     "+ Processing complete"});
  EXPECT_EQ(bbs.read("TLY.LOG"), log_text(first) + log_text(second_run));
  EXPECT_EQ(bbs.read("files/util/files.bbs"),
            crlf({"-- Utilities", "foo.zip      [04] A tool", " continued line",
                  "BAR.ZIP      [06] Another", "TICKED.ZIP   [04] came with a TIC",
                  "LAST.ZIP     [01] Last one"}));
  EXPECT_EQ(bbs.read("files/util/FILESFILES.SAV"),
            crlf({"-- Utilities", "foo.zip      [03] A tool", " continued line",
                  "BAR.ZIP      [06] Another", "TICKED.ZIP   [04] came with a TIC",
                  "LAST.ZIP     [01] Last one"}));
  EXPECT_EQ(bbs.read("lists/games.bbs"), crlf({"DOOM.ZIP     [10] Shooter"}));
  EXPECT_EQ(bbs.read("lists/GAMESFILES.SAV"), crlf({"DOOM.ZIP [09] Shooter"}));
  EXPECT_EQ(bbs.read("logs/BINK.SNP"),
            crlf({"+ 14 Dec 19:46:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
  EXPECT_EQ(bbs.read("DL.STA"), stats_first + stats_line("19 45 00", 50, "LAST.ZIP", "Utilities") +
                                    stats_line("19 46 00", 1000, "FOO.ZIP", "Utilities"));

  // Third run: nothing new; the snapshot is written again all the same.
  ASSERT_EQ(bbs.run(GetParam()).status, 0);
  EXPECT_EQ(bbs.log().back(), "+ Processing complete");
  EXPECT_EQ(bbs.log()[bbs.log().size() - 2], "+ Found 0 possible download(s)");
  EXPECT_EQ(bbs.read("logs/BINK.SNP"),
            crlf({"+ 14 Dec 19:46:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
}

// Two areas name one catalogue in two spellings: it is one catalogue, and the
// transfers into both count.
TEST(CountSpellingE2E, OneCatalogueNamedInTwoSpellingsKeepsEveryCount) {
  TLY_SKIP_WITHOUT_FAKETIME();
  for (const std::string& program : {e2e::tly32_exe(), e2e::tly2_exe()}) {
    SCOPED_TRACE(program);
    CountBbs bbs;
    bbs.add_area("Mirror", "F:\\FILES\\MIRROR\\", "F:/FILES/UTIL/FILES.BBS");
    bbs.config = {"LOGFILE .\\LOGS\\BINK.LOG", "SNAPSHOT .\\LOGS\\BINK.SNP"};
    bbs.write("files/util/files.bbs", crlf({"FOO.ZIP x", "BAR.ZIP y"}));
    bbs.write("logs/bink.log", crlf({"+ 14 Dec 19:41:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP",
                                     "+ 14 Dec 19:42:00 MAX  DL-Z: F:\\FILES\\MIRROR\\BAR.ZIP",
                                     "+ 14 Dec 19:43:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
    ASSERT_EQ(bbs.run(program).status, 0);
    EXPECT_EQ(bbs.read("files/util/files.bbs"),
              crlf({"FOO.ZIP      [02] x", "BAR.ZIP      [01] y"}));
  }
}

// Two catalogues in one folder whose names give one new file and one backup
// (AREA7.BBS and AREA7.LST): each keeps every count, the backup holds the
// state before the latest transfer into either, and no new file stays.
TEST(CountSharedNamesE2E, CataloguesThatShareTheirNewFileKeepEveryCount) {
  TLY_SKIP_WITHOUT_FAKETIME();
  CountBbs bbs;
  bbs.add_area("Seven", "F:\\FILES\\SEVEN\\", "F:\\LISTS\\AREA7.BBS");
  bbs.add_area("Seven more", "F:\\FILES\\MORE\\", "F:\\LISTS\\AREA7.LST");
  bbs.config = {"LOGFILE .\\LOGS\\BINK.LOG", "SNAPSHOT .\\LOGS\\BINK.SNP"};
  bbs.write("lists/AREA7.BBS", crlf({"FOO.ZIP x"}));
  bbs.write("lists/AREA7.LST", crlf({"BAR.ZIP y"}));
  bbs.write("logs/bink.log", crlf({"+ 14 Dec 19:41:00 MAX  DL-Z: F:\\FILES\\SEVEN\\FOO.ZIP",
                                   "+ 14 Dec 19:42:00 MAX  DL-Z: F:\\FILES\\MORE\\BAR.ZIP",
                                   "+ 14 Dec 19:43:00 MAX  DL-Z: F:\\FILES\\SEVEN\\FOO.ZIP"}));
  ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
  EXPECT_EQ(bbs.read("lists/AREA7.BBS"), crlf({"FOO.ZIP      [02] x"}));
  EXPECT_EQ(bbs.read("lists/AREA7.LST"), crlf({"BAR.ZIP      [01] y"}));
  EXPECT_EQ(bbs.read("lists/AREA7FILES.SAV"), crlf({"FOO.ZIP      [01] x"}));
  EXPECT_FALSE(e2e::exists(bbs.file("lists/AREA7FILES.NEW")));
}

// A new file configured to the backup's name is left to the backup.
TEST(CountSharedNamesE2E, NewFileNamedLikeTheBackupLeavesTheBackup) {
  TLY_SKIP_WITHOUT_FAKETIME();
  CountBbs bbs;
  bbs.config = {"LOGFILE .\\LOGS\\BINK.LOG", "SNAPSHOT .\\LOGS\\BINK.SNP", "FILESNEW FILES.SAV"};
  bbs.write("files/util/files.bbs", crlf({"FOO.ZIP x"}));
  bbs.write("logs/bink.log", crlf({"+ 14 Dec 19:41:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
  ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
  EXPECT_EQ(bbs.read("files/util/files.bbs"), crlf({"FOO.ZIP      [01] x"}));
  EXPECT_EQ(bbs.read("files/util/FILESFILES.SAV"), crlf({"FOO.ZIP x"}));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, CountE2E,
                         ::testing::Values(e2e::tly32_exe(), e2e::tly2_exe()));

struct TicCase {
  const char* before;  // TIC_BEFORE_FILE
  const char* ignore;  // IGNORE_TICDOWN
  std::vector<std::string> messages;
  const char* foo;  // the two entries afterwards
  const char* bar;
};

TEST(CountTicE2E, TicBeforeOrAfterTheFileCountedOrIgnored) {
  TLY_SKIP_WITHOUT_FAKETIME();
  const TicCase cases[] = {
      {"0",
       "0",
       {": TICed    [01] FOO.ZIP <Utilities>", ": Download [06] BAR.ZIP <Utilities>"},
       "FOO.ZIP      [01] x",
       "BAR.ZIP      [06] y"},
      {"0",
       "1",
       {": TIC FOO.ZIP ignored", ": Download [06] BAR.ZIP <Utilities>"},
       "FOO.ZIP x",
       "BAR.ZIP      [06] y"},
      {"1",
       "0",
       {": Download [01] FOO.ZIP <Utilities>", ": TICed    [06] BAR.ZIP <Utilities>"},
       "FOO.ZIP      [01] x",
       "BAR.ZIP      [06] y"},
      {"1",
       "1",
       {": Download [01] FOO.ZIP <Utilities>", ": TIC BAR.ZIP ignored"},
       "FOO.ZIP      [01] x",
       "BAR.ZIP [05] y"},
  };
  for (const TicCase& c : cases) {
    SCOPED_TRACE(std::string("TIC_BEFORE_FILE ") + c.before + ", IGNORE_TICDOWN " + c.ignore);
    CountBbs bbs;
    bbs.config = {"LOGFILE .\\LOGS\\BINK.LOG", "SNAPSHOT .\\LOGS\\BINK.SNP",
                  std::string("TIC_BEFORE_FILE ") + c.before,
                  std::string("IGNORE_TICDOWN ") + c.ignore};
    bbs.write("files/util/files.bbs", crlf({"FOO.ZIP x", "BAR.ZIP [05] y"}));
    bbs.write("logs/bink.log", crlf({"+ 14 Dec 19:41:00 BINK Sent-Z: F:\\FILES\\UTIL\\FOO.ZIP",
                                     "+ 14 Dec 19:41:01 BINK Sent-Z: F:\\FILES\\IN\\FOO.TIC",
                                     "+ 14 Dec 19:41:02 BINK Sent-Z: F:\\FILES\\UTIL\\BAR.ZIP"}));
    ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
    std::vector<std::string> log = bbs.log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end() - 1), c.messages);
    EXPECT_EQ(bbs.read("files/util/files.bbs"), crlf({c.foo, c.bar}));
  }
}

// --------------------------------------------------------------- failures

// The counter of `name` in a catalogue's text, or -1 when it has none.
int counter_of(const std::string& catalogue, const std::string& name) {
  for (const std::string& line : e2e::lines_of(catalogue)) {
    if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
    const size_t open = line.find('[');
    return open == std::string::npos ? -1 : std::atoi(line.c_str() + open + 1);
  }
  return -1;
}

size_t count_lines(const std::string& text) {
  return text == kMissing ? 0 : e2e::lines_of(text).size();
}

// Runs `program -m` in the BBS with the file size limit lowered in the child.
int run_with_file_size_limit(const CountBbs& bbs, const std::string& program, rlim_t limit) {
  bbs.prepare();
  child::Options options;
  options.dir = bbs.file("");
  options.env = {{"TLY_DRIVE_F", bbs.file("")}};
  options.file_size_limit = static_cast<long long>(limit);
  return child::run(program, {"-m"}, options).status;
}

// Transfers into both areas in turn: U1 G1 U2 G2 U3, plus a second log.
void write_alternating_bbs(CountBbs& bbs, const std::string& games_catalogue) {
  bbs.config = {"TLY_LOGFILE .\\TLY.LOG",    "DL_STATS .\\DL.STA",
                "LOGFILE .\\LOGS\\BINK.LOG", "SNAPSHOT .\\LOGS\\BINK.SNP",
                "LOGFILE .\\LOGS\\MAX.LOG",  "SNAPSHOT .\\LOGS\\MAX.SNP"};
  bbs.write("files/util/files.bbs", crlf({"FOO.ZIP [10] x"}));
  bbs.write("lists/games.bbs", games_catalogue);
  bbs.write("files/util/FOO.ZIP", "f");
  bbs.write("files/games/DOOM.ZIP", "d");
  bbs.write("logs/bink.log", crlf({"+ 14 Dec 19:41:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP",
                                   "  14 Dec 19:41:30 BINK Session",
                                   "+ 14 Dec 19:42:00 MAX  DL-Z: F:\\FILES\\GAMES\\DOOM.ZIP",
                                   "+ 14 Dec 19:43:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP",
                                   "+ 14 Dec 19:44:00 MAX  DL-Z: F:\\FILES\\GAMES\\DOOM.ZIP",
                                   "+ 14 Dec 19:45:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
  bbs.write("logs/max.log", crlf({"+ 14 Dec 19:50:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
}

// A path as the Windows program's messages name it (`dos`) or one built for
// this host (`host`, as on disk).
std::string shown(const std::string& dos, const std::string& host) {
  return e2e::per_host(e2e::tly32_exe(), host, dos);
}

void expect_all_counted_once(const CountBbs& bbs) {
  EXPECT_EQ(counter_of(bbs.read("files/util/files.bbs"), "FOO.ZIP"), 14);
  EXPECT_EQ(counter_of(bbs.read("lists/games.bbs"), "DOOM.ZIP"), 2);
  EXPECT_EQ(count_lines(bbs.read("DL.STA")), 6u);
  EXPECT_EQ(bbs.read("logs/BINK.SNP"),
            crlf({"+ 14 Dec 19:45:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
  EXPECT_EQ(bbs.read("logs/MAX.SNP"),
            crlf({"+ 14 Dec 19:50:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP"}));
  for (const char* left : {"files/util/FILESFILES.NEW", "lists/GAMESFILES.NEW"})
    EXPECT_FALSE(e2e::exists(bbs.file(left))) << left;
}

TEST(CountFailureE2E, BackupNameTakenByADirectoryStopsAtTheAreasFirstTransfer) {
  TLY_SKIP_WITHOUT_FAKETIME();
  CountBbs bbs;
  write_alternating_bbs(bbs, crlf({"DOOM.ZIP [00] Shooter"}));
  e2e::make_dirs(bbs.file("lists/GAMESFILES.SAV"));

  ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
  // Only the transfer before the first one into Games counts; the snapshot
  // stands right before that one, and the second log waits.
  EXPECT_EQ(bbs.read("files/util/files.bbs"), crlf({"FOO.ZIP      [11] x"}));
  EXPECT_EQ(bbs.read("files/util/FILESFILES.SAV"), crlf({"FOO.ZIP [10] x"}));
  EXPECT_EQ(bbs.read("lists/games.bbs"), crlf({"DOOM.ZIP [00] Shooter"}));
  EXPECT_EQ(bbs.read("logs/BINK.SNP"), crlf({"  14 Dec 19:41:30 BINK Session"}));
  EXPECT_EQ(bbs.read("logs/MAX.SNP"), kMissing);
  EXPECT_EQ(count_lines(bbs.read("DL.STA")), 1u);
  const std::vector<std::string> log = bbs.log();
  EXPECT_EQ(
      std::vector<std::string>(log.end() - 5, log.end()),
      (std::vector<std::string>{
          ": Download [11] FOO.ZIP <Utilities>",
          "- " + shown("F:\\LISTS\\GAMESFILES.SAV", bbs.file("lists/GAMESFILES.SAV")) +
              ": Is a directory",
          "",
          "- Error accessing File " + shown("F:\\LISTS\\GAMES.BBS", bbs.file("lists/games.bbs")),
          "+ Processing complete"}));

  // Repaired: the next run counts the rest, nothing twice.
  std::remove(bbs.file("lists/GAMESFILES.SAV").c_str());
  ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
  expect_all_counted_once(bbs);
  EXPECT_EQ(bbs.read("lists/GAMESFILES.SAV"), crlf({"DOOM.ZIP     [01] Shooter"}));
}

TEST(CountFailureE2E, FileSizeLimitBelowACatalogueLeavesItWholeAndCountsTheRestLater) {
  TLY_SKIP_WITHOUT_FAKETIME();
  CountBbs bbs;
  // Games' catalogue is larger than the limit, everything else far smaller.
  std::vector<std::string> games = {"DOOM.ZIP [00] Shooter"};
  for (int i = 0; i < 400; ++i)
    games.push_back("FILLER" + std::to_string(i) + ".ZIP " + std::string(60, 'd'));
  const std::string games_catalogue = crlf(games);
  ASSERT_GT(games_catalogue.size(), 20000u);
  write_alternating_bbs(bbs, games_catalogue);

  ASSERT_EQ(run_with_file_size_limit(bbs, e2e::tly32_exe(), 16384), 0);
  EXPECT_EQ(bbs.read("lists/games.bbs"), games_catalogue);
  EXPECT_FALSE(e2e::exists(bbs.file("lists/GAMESFILES.NEW")));
  EXPECT_EQ(bbs.read("files/util/files.bbs"), crlf({"FOO.ZIP      [11] x"}));
  EXPECT_EQ(bbs.read("logs/BINK.SNP"), crlf({"  14 Dec 19:41:30 BINK Session"}));
  EXPECT_EQ(bbs.read("logs/MAX.SNP"), kMissing);
  const std::vector<std::string> log = bbs.log();
  EXPECT_EQ(
      std::vector<std::string>(log.end() - 4, log.end()),
      (std::vector<std::string>{
          "- " + shown("F:\\LISTS\\GAMESFILES.SAV", bbs.file("lists/gamesfiles.sav")) +
              ": File too large",
          "",
          "- Error accessing File " + shown("F:\\LISTS\\GAMES.BBS", bbs.file("lists/games.bbs")),
          "+ Processing complete"}));

  ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
  expect_all_counted_once(bbs);
}

TEST(CountFailureE2E, FailureAtTheFirstTransferLeavesTheSnapshotAsItWas) {
  TLY_SKIP_WITHOUT_FAKETIME();
  CountBbs bbs;
  write_alternating_bbs(bbs, crlf({"DOOM.ZIP [00] Shooter"}));
  e2e::make_dirs(bbs.file("files/util/FILESFILES.SAV"));
  ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
  EXPECT_EQ(bbs.read("files/util/files.bbs"), crlf({"FOO.ZIP [10] x"}));
  EXPECT_EQ(bbs.read("lists/games.bbs"), crlf({"DOOM.ZIP [00] Shooter"}));
  EXPECT_EQ(bbs.read("logs/BINK.SNP"), kMissing);
  EXPECT_EQ(bbs.read("DL.STA"), kMissing);

  std::remove(bbs.file("files/util/FILESFILES.SAV").c_str());
  ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
  expect_all_counted_once(bbs);
}

// A snapshot that cannot be written would make the next run count the log
// again: nothing is counted then.
TEST(CountFailureE2E, SnapshotThatCannotBeWrittenCountsNothing) {
  TLY_SKIP_WITHOUT_FAKETIME();
  CountBbs bbs;
  write_alternating_bbs(bbs, crlf({"DOOM.ZIP [00] Shooter"}));
  bbs.config[3] = "SNAPSHOT .\\NODIR\\BINK.SNP";
  ASSERT_EQ(bbs.run(e2e::tly32_exe()).status, 0);
  EXPECT_EQ(bbs.read("files/util/files.bbs"), crlf({"FOO.ZIP [10] x"}));
  EXPECT_EQ(bbs.read("lists/games.bbs"), crlf({"DOOM.ZIP [00] Shooter"}));
  EXPECT_EQ(bbs.read("DL.STA"), kMissing);
  const std::vector<std::string> log = bbs.log();
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{"+ Found 5 possible download(s)",
                                      "- " + shown(".\\NODIR\\BINK.SNP", "NODIR/BINK.SNP") +
                                          ": No such file or directory",
                                      "", "+ Processing complete"}));
}

// Another program appends to the log while -m reads it; each line is
// written in two pieces, so the scan may meet a line without its end.
TEST(CountConcurrencyE2E, LinesAppendedDuringARunAreCountedOnceOverTwoRuns) {
  CountBbs bbs;
  bbs.config = {"TLY_LOGFILE 0", "LOGFILE .\\LOGS\\BINK.LOG", "SNAPSHOT .\\LOGS\\BINK.SNP"};
  bbs.write("files/util/files.bbs", crlf({"FOO.ZIP x"}));
  const int kInitial = 2000, kAppended = 3000;
  std::string initial;
  for (int i = 0; i < kInitial; ++i)
    initial +=
        "+ 14 Dec 19:41:00 MAX  DL-Z: F:\\FILES\\UTIL\\FOO.ZIP #" + std::to_string(i) + "\r\n";
  bbs.write("logs/bink.log", initial);
  bbs.prepare();

  const pid_t writer = fork();
  if (writer == 0) {
    FILE* log = std::fopen(bbs.file("logs/bink.log").c_str(), "ab");
    if (log == nullptr) _exit(1);
    for (int i = kInitial; i < kInitial + kAppended; ++i) {
      const std::string line =
          "+ 14 Dec 19:42:00 BINK Sent-Z: F:\\FILES\\UTIL\\FOO.ZIP #" + std::to_string(i) + "\r\n";
      const size_t half = line.size() / 2;
      std::fwrite(line.data(), 1, half, log);
      std::fflush(log);
      std::fwrite(line.data() + half, 1, line.size() - half, log);
      std::fflush(log);
    }
    std::fclose(log);
    _exit(0);
  }
  const e2e::RunResult during = e2e::run(e2e::tly32_exe(), {"-m"}, bbs.file(""), bbs.env());
  int status = 0;
  waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(during.status, 0);
  const int counted_first = counter_of(bbs.read("files/util/files.bbs"), "FOO.ZIP");
  EXPECT_GE(counted_first, kInitial);

  ASSERT_EQ(e2e::run(e2e::tly32_exe(), {"-m"}, bbs.file(""), bbs.env()).status, 0);
  EXPECT_EQ(counter_of(bbs.read("files/util/files.bbs"), "FOO.ZIP"), kInitial + kAppended);
  EXPECT_EQ(bbs.read("logs/BINK.SNP"),
            crlf({"+ 14 Dec 19:42:00 BINK Sent-Z: F:\\FILES\\UTIL\\FOO.ZIP #" +
                  std::to_string(kInitial + kAppended - 1)}));
}

}  // namespace
