// End-to-end runs on the area files of today's Maximus: the 3.xx file that
// Maximus/UNIX's area compiler writes (tly2, MAX_VERSION 3) and the revival's
// TOML areas (both programs, MAX_VERSION 4). A download in the BBS's log is
// counted into the catalogue of the area the programs read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "fixtures/fixtures.h"

namespace {

using e2e::crlf;

const std::string kCatalogue = "bar.zip      [01] The bar\r\n";
const std::string kCounted = "bar.zip      [02] The bar\r\n";

// The messages of the area reading and of the one download.
std::vector<std::string> area_and_download_messages(const std::string& log_text) {
  std::vector<std::string> found;
  for (const std::string& m : e2e::log_messages(log_text)) {
    if (m.find("Maximus") != std::string::npos || m.find("fileareas") != std::string::npos ||
        m.find("Download") != std::string::npos || m.find(", line ") != std::string::npos)
      found.push_back(m);
  }
  return found;
}

// Maximus/UNIX keeps relative paths in its area file and logs them as stored,
// relative to the system directory, where tly runs. The file has override
// records of 12 bytes and a division.
TEST(AreasE2E, Os2ProgramCountsIntoAnAreaOfAUnixAreaFile) {
  e2e::TempDir sys;
  e2e::write_file(sys.file("etc/farea.dat"),
                  fixtures::area_v3_file(
                      {
                          fixtures::division_begin_v3("util", "Utilities", "etc/misc/util.bbs"),
                          {"util.uncheck", "spool/file/uncheck/", "", 2},
                          {"util.dos", "/var/max/files/dos/", "", 1},
                          fixtures::division_end_v3(),
                          {"games", "files/games/", "", 3},
                      },
                      fixtures::Build::kUnix));
  // The division's display file would take a counter field if it were
  // rewritten as a catalogue.
  const std::string display = "welcome.zip  Shown when entering the division\r\n";
  e2e::write_file(sys.file("etc/misc/util.bbs"), display);
  e2e::write_file(sys.file("spool/file/uncheck/files.bbs"), kCatalogue);
  e2e::write_file(sys.file("spool/file/uncheck/bar.zip"), std::string(100, 'b'));
  e2e::write_file(sys.file("log/max.log"),
                  crlf({"+ 16 Dec 16:53:00 MAX  Begin, v3.03",
                        "= 16 Dec 16:54:01 MAX  DL-Z spool/file/uncheck/bar.zip"}));
  e2e::write_file(sys.file("tly.cfg"),
                  crlf({"MAX_VERSION 3", "AREA_DAT etc/farea.dat", "LOGFILE log/max.log",
                        "SNAPSHOT log/max.snp", "TLY_LOGFILE tly.log"}));

  // Counting, then every catalogue rewritten; some areas have none (255).
  ASSERT_EQ(e2e::run(e2e::tly2_exe(), {"-m", "-i"}, sys.path()).status, 255);
  EXPECT_EQ(e2e::read_file(sys.file("spool/file/uncheck/files.bbs")),
            "bar.zip      [02] The bar\r\n");  // named as the file on disk is spelt
  EXPECT_EQ(e2e::read_file(sys.file("etc/misc/util.bbs")), display);
  const std::vector<std::string> expected = {"+ Reading Maximus V3.xx-File etc/farea.dat",
                                             "+ Found 3 fileareas",
                                             ": Download [02] BAR.ZIP <util.uncheck>"};
  EXPECT_EQ(area_and_download_messages(e2e::read_file(sys.file("tly.log"))), expected);
}

// The programs that run beside the revival: it runs on Linux and macOS, and
// the Windows program under Wine has no business with its POSIX paths.
std::vector<std::string> revival_programs() {
  std::vector<std::string> programs = {e2e::tly2_exe()};
  if (!e2e::windows_program(e2e::tly32_exe())) programs.push_back(e2e::tly32_exe());
  return programs;
}

// The revival: AREA_DAT names its maximus.toml; the areas are those of
// areas.toml under sys_path, whose relative paths lie under sys_path. The
// revival logs downloads with absolute paths. A file its loader refuses ends
// the run before any job.
TEST(AreasE2E, BothProgramsCountIntoTheRevivalsAreas) {
  for (const std::string& program : revival_programs()) {
    SCOPED_TRACE(program);
    e2e::TempDir dir;
    const std::string sys = dir.file("max");
    e2e::write_file(dir.file("max/config/maximus.toml"), fixtures::revival_maximus_toml(sys));
    const std::string areas =
        fixtures::revival_areas_toml({{"util", "Utilities", "\x1B[1mTools\x1B[0m \xB0\xB1\xB2"}},
                                     {
                                         {"new", "", "files/new", "", "New files \x82"},
                                         {"dos", "util", "files/util", ""},
                                         {"lost", "gone", "files/util", "lists/lost.bbs"},
                                     });
    e2e::write_file(dir.file("max/config/areas/file/areas.toml"), areas);
    e2e::write_file(dir.file("max/files/util/files.bbs"), kCatalogue);
    e2e::write_file(dir.file("max/files/util/bar.zip"), std::string(100, 'b'));
    e2e::make_dirs(dir.file("max/files/new"));
    e2e::write_file(dir.file("max/log/max.log"),
                    crlf({"= 16 Dec 16:54:01 MAX  DL-Z " + sys + "/files/util/bar.zip"}));
    e2e::write_file(dir.file("tly.cfg"),
                    crlf({"MAX_VERSION 4", "AREA_DAT " + sys + "/config/maximus.toml",
                          "LOGFILE " + sys + "/log/max.log", "SNAPSHOT " + sys + "/log/max.snp",
                          "TLY_LOGFILE tly.log"}));

    ASSERT_EQ(e2e::run(program, {"-m"}, dir.path()).status, 0);
    EXPECT_EQ(e2e::read_file(dir.file("max/files/util/files.bbs")), kCounted);
    std::vector<std::string> expected = {
        "+ Reading Maximus TOML-File " + sys + "/config/maximus.toml",
        "+ Reading Maximus TOML-File " + sys + "/config/areas/file/areas.toml",
        "+ Found 2 fileareas", ": Download [02] BAR.ZIP <util.dos>"};
    EXPECT_EQ(area_and_download_messages(e2e::read_file(dir.file("tly.log"))), expected);

    // A file the loader refuses: reported, no job runs, status 0.
    e2e::write_file(dir.file("max/config/areas/file/areas.toml"), areas + "types = ['CD']\n");
    e2e::write_file(dir.file("max/log/max.log"),
                    crlf({"= 16 Dec 16:54:01 MAX  DL-Z " + sys + "/files/util/bar.zip",
                          "= 16 Dec 16:55:00 MAX  DL-Z " + sys + "/files/util/bar.zip"}));
    e2e::write_file(dir.file("tly.log"), "");
    EXPECT_EQ(e2e::run(program, {"-m", "-b"}, dir.path()).status, 0);
    EXPECT_EQ(e2e::read_file(dir.file("max/files/util/files.bbs")), kCounted);
    expected = {"+ Reading Maximus TOML-File " + sys + "/config/maximus.toml",
                "+ Reading Maximus TOML-File " + sys + "/config/areas/file/areas.toml",
                "- File " + sys + "/config/areas/file/areas.toml, line " +
                    std::to_string(std::count(areas.begin(), areas.end(), '\n') + 1) +
                    ", column 10: an array holds strings, numbers or { } tables, on one line"};
    EXPECT_EQ(area_and_download_messages(e2e::read_file(dir.file("tly.log"))), expected);
    EXPECT_FALSE(e2e::exists(dir.file("BESTDL.MEC")));
  }
}

// The revival's stock areas ("0" to "3", "General Utilities" and
// "Maximus-related files" both on data/files/util) with lower-case files and
// LF catalogues, as its BBS writes them: after -i and -m -b every entry names
// its file as it is spelt on disk (the BBS shows it online), every catalogue
// keeps its LF line ends, and the list names each file once, in its own
// spelling.
TEST(AreasE2E, RevivalsStockAreasStayAsTheBbsShowsThem) {
  for (const std::string& program : revival_programs()) {
    SCOPED_TRACE(program);
    e2e::TempDir dir;
    const std::string sys = dir.file("max");
    e2e::write_file(dir.file("max/config/maximus.toml"), fixtures::revival_maximus_toml(sys));
    e2e::write_file(dir.file("max/config/areas/file/areas.toml"),
                    fixtures::revival_areas_toml(
                        {}, {
                                {"0", "", "data/files/uncheck", "", "Unchecked uploads"},
                                {"1", "", "data/files/newup", "", "New Files"},
                                {"2", "", "data/files/util", "", "General Utilities"},
                                {"3", "", "data/files/util", "", "Maximus-related files"},
                            }));
    const std::map<std::string, std::string> catalogues = {
        {"data/files/uncheck", ""},
        {"data/files/newup", "fresh.zip Uploaded today\n"},
        {"data/files/util", "red.zip [1] Red tool\nBLUE.ZIP Blue tool\n extra line\n"
                            "maxcfg.zip Configures the BBS\n"},
    };
    for (const auto& [folder, text] : catalogues) {
      e2e::write_file(dir.file("max/" + folder + "/files.bbs"), text);
      for (const std::string& line : e2e::lines_of(text)) {
        if (line.empty() || line[0] == ' ') continue;
        std::string name = line.substr(0, line.find(' '));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        e2e::write_file(dir.file("max/" + folder + "/" + name), "data");
      }
    }
    e2e::write_file(dir.file("max/log/max.log"),
                    crlf({"= 16 Dec 16:54:01 MAX  DL-Z " + sys + "/data/files/util/red.zip",
                          "= 16 Dec 16:55:01 MAX  DL-Z " + sys + "/data/files/util/blue.zip",
                          "= 16 Dec 16:56:01 MAX  DL-Z " + sys + "/data/files/util/red.zip",
                          "= 16 Dec 16:57:01 MAX  DL-Z " + sys + "/data/files/newup/fresh.zip"}));
    e2e::write_file(dir.file("tly.cfg"),
                    crlf({"MAX_VERSION 4", "AREA_DAT " + sys + "/config/maximus.toml",
                          "LOGFILE " + sys + "/log/max.log", "SNAPSHOT " + sys + "/log/max.snp",
                          "TLY_LOGFILE tly.log", "MIN_TLY_COUNT 1", "BESTDL_FILE bestdl.mec",
                          "LIST_BODY $TOPNAME$ $TOPTLY$ $TOPAREA$",
                          "LAST_LIST_FOOTER $NUMFILES$ files, $NUMDOWNLOADS$ downloads, "
                          "$NUMAREAS$ areas"}));

    EXPECT_EQ(e2e::run(program, {"-i"}, dir.path()).status, 1);
    EXPECT_EQ(e2e::run(program, {"-m", "-b"}, dir.path()).status, 1);

    for (const auto& entry : catalogues) {
      const std::string folder = dir.file("max/" + entry.first);
      const std::string text = e2e::read_file(folder + "/files.bbs");
      EXPECT_EQ(text.find('\r'), std::string::npos) << entry.first;  // LF kept
      for (const std::string& line : e2e::lines_of(text)) {
        if (line.empty() || line[0] == ' ') continue;
        // Online: the file of that exact spelling is there.
        EXPECT_TRUE(e2e::exists(folder + "/" + line.substr(0, line.find(' ')))) << line;
      }
    }
    EXPECT_EQ(e2e::read_file(dir.file("max/data/files/util/files.bbs")),
              "red.zip      [03] Red tool\nblue.zip     [01] Blue tool\n extra line\n"
              "maxcfg.zip   [00] Configures the BBS\n");
    EXPECT_EQ(e2e::read_file(dir.file("bestdl.mec")),
              crlf({"red.zip 3 2", "fresh.zip 1 1", "blue.zip 1 2",  // ties in area order
                    "4 files, 5 downloads, 4 areas"}));
  }
}

}  // namespace
