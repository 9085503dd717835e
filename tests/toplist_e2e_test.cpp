// End-to-end runs of the top-download list (-b): a small BBS in a temporary
// directory, the real programs run in it, and both list files compared byte
// for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "fixtures/fixtures.h"

namespace {

// A small BBS whose temporary directory is both drive F: and the programs' working folder. Areas
// are collected in memory by `add_area` and reach the disk in `run`, so a test adds its areas
// first, runs the program, then reads the lists and the log through `file` and `log`.
class ToplistBbs {
 public:
  // An area whose download folder is `folder` below drive F:; `catalogue` is
  // the content of its files.bbs, or empty for none.
  void add_area(const std::string& name, const std::string& folder, const std::string& catalogue) {
    area_dat_ += fixtures::area_v2_record(name, "F:\\" + folder + "\\", "");
    e2e::make_dirs(dir_.file(folder));
    // The folder is made either way, so an area without a catalogue still has its download folder.
    if (!catalogue.empty()) e2e::write_file(dir_.file(folder + "/files.bbs"), catalogue);
  }

  // Writes tly.cfg and AREA.DAT anew at each call. If the 20 seconds run out, `timeout` returns
  // 124 instead of the program's status, and the tests' check for 1 fails.
  e2e::RunResult run(const std::string& program, const std::vector<std::string>& config) {
    e2e::write_file(file("tly.cfg"), e2e::crlf(config));
    e2e::write_file(file("AREA.DAT"), area_dat_);
    // A list that never ended would hang the run: let `timeout` end it.
    return e2e::run("/usr/bin/timeout", {"20", program, "-b"}, dir_.path(),
                    {{"TLY_DRIVE_F", dir_.path()}});
  }

  std::string file(const std::string& relative) const { return dir_.file(relative); }
  std::vector<std::string> log() const {
    return e2e::log_messages(e2e::read_file(file("TLY.LOG")));
  }

 private:
  e2e::TempDir dir_;
  std::string area_dat_;
};

// The first two literals join into one setting, so the first page has two heading lines. A number
// in a token is a width: `$02TOPNUM$` turns 1 into 01, `$05TOPTLY$` turns 45 into 00045, and
// `$-12TOPNAME$` pads the name on the right to 12. The \xF8 before a fill line comes out as a
// space.
const std::vector<std::string> kTemplates = {
    "FIRST_LIST_HEAD Top $NUMTOPTEN$ of $NUMFILES$ files in $NUMAREAS$ areas, "
    "$NUMDOWNLOADS$ downloads",
    "FIRST_LIST_HEAD Page $PAGENUM$ of $ANZPAGE$ - TLY $TLYVER$",
    "LIST_HEAD Page $PAGENUM$ of $ANZPAGE$",
    "LIST_BODY $02TOPNUM$. $-12TOPNAME$ $05TOPTLY$ $TOPDESC$",
    "FILL_LINE \xF8$02TOPNUM$. ---",
    "LIST_FOOTER -- more --",
    "LAST_LIST_FOOTER -- end --",
};

// The test's settings go before the templates. A setting that repeats a template keyword adds a
// line to it: a LIST_FOOTER from the test stands above "-- more --" and makes a footer of two
// lines.
std::vector<std::string> with_templates(std::vector<std::string> settings) {
  settings.insert(settings.end(), kTemplates.begin(), kTemplates.end());
  return settings;
}

// Six files in three areas, with 45 + 12 + 0 + 3 + 60 + 12 = 132 downloads. The two [99] stand in
// a comment and a continuation line and must not be added. NEWFILE.ZIP has no counter and counts
// as a file with 0; TOOLS.ZIP and foo.zip tie at 12.
void add_areas(ToplistBbs& bbs) {
  bbs.add_area("UPLOADS", "files/up",
               e2e::crlf({"PKZ204G.EXE [45] PKZip [[2.04g]] compressor",
                          "TOOLS.ZIP   [12] Tools\x07 for sysops", "-------- comment [99]",
                          " continuation line [99]", "NEWFILE.ZIP      Not counted yet",
                          "old.arj     [03] Old archive"}));
  bbs.add_area("PRIVATE", "files/priv",
               e2e::crlf({"SECRET.ZIP [60] Private stuff", "foo.zip [12] tie with tools"}));
  bbs.add_area("EMPTY", "files/empty", "");
}

// EXCLUDE keeps PRIVATE's files out of BESTDL.MEC but not out of its totals or the full list. Both
// lists fill the 12 lines of BBS_LINES: 2 heading lines, 9 rows and 1 footer. old.arj with its 3
// downloads gets no row, though TOP_TEN has room for it.
TEST(ToplistE2E, BothListsFromEveryCatalogue) {
  const std::vector<std::string> fills = {" 05. ---", " 06. ---", " 07. ---", " 08. ---",
                                          " 09. ---"};
  for (const std::string& program : {e2e::tly32_exe(), e2e::tly2_exe()}) {
    ToplistBbs bbs;
    add_areas(bbs);
    const auto result =
        bbs.run(program, with_templates({"TOP_TEN 5", "BBS_LINES 12", "END_ACTION fil",
                                         "EXCLUDE PRIV", "FULL_BESTDL FULLDL.MEC"}));
    EXPECT_EQ(result.status, 1) << program;

    // In the descriptions each "[" is doubled and "]" is not, and the \x07 becomes a space.
    EXPECT_EQ(e2e::read_file(bbs.file("BESTDL.MEC")),
              e2e::crlf({"Top 5 of 6 files in 3 areas, 132 downloads", "Page 1 of 1 - TLY 1.51",
                         "01. PKZ204G.EXE  00045 PKZip [[[[2.04g]] compressor",
                         "02. TOOLS.ZIP    00012 Tools  for sysops", " 03. ---", " 04. ---",
                         " 05. ---", " 06. ---", " 07. ---", " 08. ---", " 09. ---", "-- end --"}))
        << program;
    // SECRET.ZIP from the excluded area leads with 60. Of the two files with 12, the one from the
    // earlier area comes first.
    std::vector<std::string> full = {
        "Top 5 of 6 files in 3 areas, 132 downloads", "Page 1 of 1 - TLY 1.51",
        "01. SECRET.ZIP   00060 Private stuff",
        "02. PKZ204G.EXE  00045 PKZip [[[[2.04g]] compressor",
        "03. TOOLS.ZIP    00012 Tools  for sysops",
        // Named as the catalogue spells it where names
        // have case, else in upper case.
        "04. " + e2e::per_host(program, "foo.zip", "FOO.ZIP") + "      00012 tie with tools"};
    full.insert(full.end(), fills.begin(), fills.end());
    full.push_back("-- end --");
    EXPECT_EQ(e2e::read_file(bbs.file("FULLDL.MEC")), e2e::crlf(full)) << program;

    const auto log = bbs.log();
    // Keeps `log.size() - 3` from wrapping round, as the size is unsigned.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3],
              ": Generating Top-Ten-List " + e2e::per_host(program, "BESTDL.MEC", ".\\BESTDL.MEC"));
    EXPECT_EQ(log[log.size() - 2], ": Generating FULL Top-Ten-List FULLDL.MEC");
    EXPECT_EQ(log.back(), "* Processed 3 Areas with 6 Files");
  }
}

TEST(ToplistE2E, ListsEndWhateverTheEndSettings) {
  struct Case {
    std::vector<std::string> settings;
    std::vector<std::string> expected;
    std::string message;
  };
  const std::vector<std::string> two = {"01. PKZ204G.EXE  00045 PKZip [[[[2.04g]] compressor",
                                        "02. TOOLS.ZIP    00012 Tools  for sysops"};
  const std::vector<std::string> head = {"Top 5 of 6 files in 3 areas, 132 downloads",
                                         "Page 1 of 1 - TLY 1.51"};
  // The cases share the heading and the first two entries; `tail` is what the end settings change,
  // footer included.
  auto list = [&](std::vector<std::string> tail) {
    std::vector<std::string> lines = head;
    lines.insert(lines.end(), two.begin(), two.end());
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
  };
  // STOP ends after the two entries: 2 + 2 + 1 = 5 lines. IGN goes on to old.arj and fills the
  // ranks up to TOP_TEN 5 with empty entries. Its page footer has 2 lines, so heading and rows
  // stop at 12 - 2 = 10, and the one-line last footer makes 11.
  const Case cases[] = {
      {{"END_ACTION STOP"},
       list({"-- end --"}),
       "- Unknown END_ACTION STOP, the list ends as with BRE"},
      // The page's own footer begins before the room of the last footer.
      {{"END_ACTION IGN", "LIST_FOOTER -- more, page $PAGENUM$ --"},
       list({"03. " + e2e::per_host(e2e::tly32_exe(), "old.arj", "OLD.ARJ") +
                 "      00003 Old archive",
             "04.              00000 ", "05.              00000 ", " 06. ---", " 07. ---",
             " 08. ---", "-- end --"}),
       ": LAST_FOOTER_LINES 1 is below FOOTER_LINES 2, the last page is filled up to "
       "LIST_FOOTER"},
  };
  // Runs tly32 alone, the program for which the expected spelling of old.arj was chosen above.
  for (const Case& c : cases) {
    ToplistBbs bbs;
    add_areas(bbs);
    std::vector<std::string> settings = {"TOP_TEN 5", "BBS_LINES 12", "EXCLUDE PRIV"};
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    const auto result = bbs.run(e2e::tly32_exe(), with_templates(settings));
    EXPECT_EQ(result.status, 1) << c.settings[0];
    EXPECT_EQ(e2e::read_file(bbs.file("BESTDL.MEC")), e2e::crlf(c.expected)) << c.settings[0];
    const auto log = bbs.log();
    // Looks through the whole log, as the message's place in it is not part of this test.
    EXPECT_NE(std::find(log.begin(), log.end(), c.message), log.end()) << c.message;
  }
}

}  // namespace
