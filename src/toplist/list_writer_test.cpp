/*
 * Builds small templates and count tables, has the list writer turn them into a list, and compares
 * the resulting lines and log messages with lists worked out by hand. A test sets the
 * configuration globals first, then the templates, then the table, whose size follows TOP_TEN, and
 * writes last. The template lists mostly go through a forked child with a time limit, so a paging
 * loop that fails to end becomes a failed expectation. What the child leaves behind is read back
 * from the list file and the log file, because its memory is lost with it. The page arithmetic is
 * also tested directly, and the JSON form is read back by Python.
 */
#include "toplist/list_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "e2e_util.h"
#include "tokens/tokens.h"
#include "toplist/toplist.h"

namespace {

// Replaces a template list and sets its line counter to match. The writer computes page capacity
// from the counters, not from the lists, so a test that changed only the list would get pages of
// the wrong length. Body and fill lines have no counter and pass null.
void set_templates(StrList<std::string>& list, int* counter,
                   const std::vector<std::string>& lines) {
  list = StrList<std::string>();
  for (const std::string& line : lines) uti_add_to_list(list, line);
  list.rewind();
  if (counter != nullptr) *counter = static_cast<int>(lines.size());
}

// Runs `job` in a child process so that a list that would never end cannot
// hang the tests; true when the child ended normally within the time limit.
bool ends_within(const std::function<void()>& job, int seconds = 5) {
  // Text still buffered here would be copied into the child and printed twice, once by each
  // process.
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    job();
    std::fflush(stdout);
    // Leaves without running the exit handlers and static destructors inherited from the test
    // process. Changes the job made to globals, tokens included, end here too.
    _exit(0);
  }
  for (int tick = 0; tick < seconds * 100; ++tick) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      // A child killed by a signal, as after a crash, counts as a failure just like one that ran
      // out of time.
      return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Ten milliseconds per tick, so the default of 5 seconds allows 500 ticks.
    usleep(10000);
  }
  kill(child, SIGKILL);
  // Collects the killed child, which would otherwise stay behind as a zombie process.
  waitpid(child, nullptr, 0);
  return false;
}

// The templates, settings and tokens are globals of the process, so the fixture resets them on
// both sides of a test. With the one-line headers and footers set here, a page has room for
// BBS_LINES - 2 positions.
class ListWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tly_reset_config();
    Clear_Replace_List();
    GI_Downloads = 0;
    TLY_LOGFILE_V = dir.file("TLY.LOG");
    set_templates(firstheadlist, &FIRST_HEADER_LINES, {"FH p$PAGENUM$/$ANZPAGE$"});
    set_templates(headlist, &HEADER_LINES, {"H p$PAGENUM$/$ANZPAGE$"});
    set_templates(bodylist, nullptr, {"B $TOPNUM$ $TOPTLY$ $TOPNAME$"});
    set_templates(filllist, nullptr, {"F $TOPNUM$"});
    set_templates(footlist, &FOOTER_LINES, {"f"});
    set_templates(lastfootlist, &LAST_FOOTER_LINES, {"L"});
  }
  void TearDown() override {
    tly_reset_config();
    Clear_Replace_List();
  }

  // A table of TOP_TEN positions with the given counts from position 1 on.
  void fill_table(const std::vector<int32_t>& counts) {
    // Position k lies at index k and index 0 stays unused. TOP_TEN must be set before this call;
    // the spare entries give the writer zero counts to find beyond the last place.
    table.assign(static_cast<size_t>(tly_top_ten()) + 5, dl_entry{});
    for (size_t i = 0; i < counts.size(); ++i) {
      table[i + 1].name = "FILE" + std::to_string(i + 1) + ".ZIP";
      table[i + 1].count = counts[i];
    }
  }

  // The list's lines, written in a time-limited child process.
  std::vector<std::string> write_list() {
    // Each call forks from the same parent, so tokens set while writing one list do not reach the
    // next one written this way.
    const std::string path = dir.file("BESTDL.MEC");
    EXPECT_TRUE(ends_within([&] { write_bestdownload(path, 3, 40, table); }))
        << "the list did not end";
    const std::string text = e2e::read_file(path);
    EXPECT_TRUE(text.empty() || text.substr(text.size() - 2) == "\r\n");
    return e2e::lines_of(text);
  }

  std::vector<std::string> log() { return e2e::log_messages(e2e::read_file(TLY_LOGFILE_V)); }

  static std::vector<std::string> repeat(const std::string& line, int times) {
    return std::vector<std::string>(static_cast<size_t>(times), line);
  }
  // The lines the fixture's body template gives for positions that share one count. The names must
  // match those made by fill_table; a test with another body template needs its own expected
  // lines.
  static std::vector<std::string> bodies(int from, int to, int32_t count) {
    std::vector<std::string> lines;
    for (int k = from; k <= to; ++k) {
      lines.push_back("B " + std::to_string(k) + " " + std::to_string(count) + " FILE" +
                      std::to_string(k) + ".ZIP");
    }
    return lines;
  }
  static std::vector<std::string> fills(int from, int to) {
    std::vector<std::string> lines;
    for (int k = from; k <= to; ++k) lines.push_back("F " + std::to_string(k));
    return lines;
  }
  static std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  e2e::TempDir dir;
  std::vector<dl_entry> table;
};

TEST_F(ListWriterTest, EndActionsOnOnePage) {
  BBS_LINES_V = "24";
  TOP_TEN_V = "15";
  TOP_TEN_MIN_V = "10";
  set_templates(firstheadlist, &FIRST_HEADER_LINES, join({{"FH $ANZPAGE$"}, repeat("fh", 4)}));
  set_templates(headlist, &HEADER_LINES, repeat("h", 3));
  set_templates(footlist, &FOOTER_LINES, {"f", "f"});
  set_templates(lastfootlist, &LAST_FOOTER_LINES, {"L", "L"});
  fill_table({20, 20, 20, 20, 20, 20, 20, 20, 5, 5, 5, 5, 5, 5, 5});
  const auto head = join({{"FH 1"}, repeat("fh", 4)});
  const auto last = std::vector<std::string>{"L", "L"};

  END_ACTION_V = "BRE";
  EXPECT_EQ(write_list(), join({head, bodies(1, 8, 20), last}));
  END_ACTION_V = "BREAK";
  EXPECT_EQ(write_list(), join({head, bodies(1, 8, 20), last}));
  END_ACTION_V = "FIL";
  EXPECT_EQ(write_list(), join({head, bodies(1, 8, 20), fills(9, 17), last}));
  END_ACTION_V = "IGN";
  EXPECT_EQ(write_list(), join({head, bodies(1, 8, 20), bodies(9, 15, 5), fills(16, 17), last}));
}

// Each page has room for 10 - 3 - 2 = 5 positions, so 15 positions fill three pages exactly. The
// list stops at the very line where the third page ends, which must not open a fourth.
TEST_F(ListWriterTest, ThreePagesWithTheirOwnHeadersAndFooters) {
  BBS_LINES_V = "10";
  TOP_TEN_V = "15";
  set_templates(firstheadlist, &FIRST_HEADER_LINES, {"FH p$PAGENUM$/$ANZPAGE$", "fh", "fh"});
  set_templates(headlist, &HEADER_LINES, {"H p$PAGENUM$/$ANZPAGE$", "h", "h"});
  set_templates(footlist, &FOOTER_LINES, {"f", "f"});
  set_templates(lastfootlist, &LAST_FOOTER_LINES, {"L", "L"});
  fill_table(std::vector<int32_t>(15, 50));
  EXPECT_EQ(write_list(), join({{"FH p1/3", "fh", "fh"},
                                bodies(1, 5, 50),
                                {"f", "f"},
                                {"H p2/3", "h", "h"},
                                bodies(6, 10, 50),
                                {"f", "f"},
                                {"H p3/3", "h", "h"},
                                bodies(11, 15, 50),
                                {"L", "L"}}));
}

TEST_F(ListWriterTest, EmptyTableAndZeroMinimum) {
  BBS_LINES_V = "24";
  TOP_TEN_V = "5";
  fill_table({});
  // The writer writes a position before it tests whether to stop, so even an empty table yields
  // position 1, with count 0 and no name.
  EXPECT_EQ(write_list(), (std::vector<std::string>{"FH p1/1", "B 1 0 ", "L"}));

  TOP_TEN_MIN_V = "0";
  fill_table({9, 8, 7});
  // A count of 0 is not below a minimum of 0, so the list stops only once k exceeds TOP_TEN. That
  // test comes after the line is written, hence the fill line for position 6.
  EXPECT_EQ(write_list(),
            (std::vector<std::string>{"FH p1/1", "B 1 9 FILE1.ZIP", "B 2 8 FILE2.ZIP",
                                      "B 3 7 FILE3.ZIP", "B 4 0 ", "B 5 0 ", "F 6", "L"}));
}

TEST_F(ListWriterTest, TotalsAndVersion) {
  GI_Downloads = 5000000000LL;  // beyond 32 bits: shown whole
  TOP_TEN_V = "3";
  set_templates(firstheadlist, &FIRST_HEADER_LINES,
                {"$NUMAREAS$ $NUMFILES$ $NUMDOWNLOADS$ $TLYVER$ $NUMTOPTEN$ $ANZPAGE$"});
  fill_table({12});
  EXPECT_EQ(write_list().front(), "3 40 5000000000 1.51 3 1");
}

// A page's header is written before the tokens of its first position are set. The second page
// therefore shows position 4, the last one on the first page.
TEST_F(ListWriterTest, HeadersShowThePreviousPositionsTokens) {
  BBS_LINES_V = "6";
  TOP_TEN_V = "6";
  set_templates(firstheadlist, &FIRST_HEADER_LINES, {"FH [$TOPNUM$|$TOPTLY$|$TOPNAME$]"});
  set_templates(headlist, &HEADER_LINES, {"H [$TOPNUM$|$TOPTLY$|$TOPNAME$]"});
  fill_table({60, 50, 40, 30, 20, 10});
  const std::string first = dir.file("FIRST.MEC");
  const std::string full = dir.file("FULL.MEC");
  // Both lists share one child so that the tokens of the first are still set when the second
  // begins; two calls of write_list would lose them.
  ASSERT_TRUE(ends_within([&] {
    write_bestdownload(first, 1, 6, table);
    write_bestdownload(full, 1, 6, table);
  }));
  EXPECT_EQ(
      e2e::lines_of(e2e::read_file(first)),
      (std::vector<std::string>{"FH [||]", "B 1 60 FILE1.ZIP", "B 2 50 FILE2.ZIP",
                                "B 3 40 FILE3.ZIP", "B 4 30 FILE4.ZIP", "f", "H [4|30|FILE4.ZIP]",
                                "B 5 20 FILE5.ZIP", "B 6 10 FILE6.ZIP", "L"}));
  // The full list begins with the tokens of the last position the first set.
  EXPECT_EQ(e2e::lines_of(e2e::read_file(full)).front(), "FH [6|10|FILE6.ZIP]");
}

TEST_F(ListWriterTest, MultiLineBodiesEndTheAnzpagePageWithTheLastFooter) {
  BBS_LINES_V = "10";
  TOP_TEN_V = "15";
  set_templates(firstheadlist, &FIRST_HEADER_LINES, {"FH $PAGENUM$/$ANZPAGE$", "fh", "fh"});
  set_templates(headlist, &HEADER_LINES, {"H $PAGENUM$/$ANZPAGE$", "h", "h"});
  set_templates(bodylist, nullptr, {"B $TOPNUM$", "b"});
  set_templates(footlist, &FOOTER_LINES, {"f", "f"});
  set_templates(lastfootlist, &LAST_FOOTER_LINES, {"L", "L"});
  fill_table(std::vector<int32_t>(15, 50));
  // The first letter of the head tells a first page from a later one and so picks the other two
  // header lines.
  const auto page = [](const std::string& head, int from, const std::string& foot) {
    std::vector<std::string> lines{head, head[0] == 'F' ? "fh" : "h", head[0] == 'F' ? "fh" : "h"};
    for (int k = from; k < from + 3; ++k) {
      lines.push_back("B " + std::to_string(k));
      lines.push_back("b");
    }
    lines.push_back(foot);
    lines.push_back(foot);
    return lines;
  };
  EXPECT_EQ(write_list(),
            join({page("FH 1/3", 1, "f"), page("H 2/3", 4, "f"), page("H 3/3", 7, "L"),
                  page("H 4/3", 10, "f"), page("H 5/3", 13, "L")}));
}

TEST_F(ListWriterTest, ShortLastFooterAtAPageEndIsWrittenOnce) {
  BBS_LINES_V = "10";
  TOP_TEN_V = "5";
  set_templates(firstheadlist, &FIRST_HEADER_LINES, {"FH", "fh", "fh"});
  set_templates(footlist, &FOOTER_LINES, {"f", "f"});
  set_templates(lastfootlist, &LAST_FOOTER_LINES, {"L"});
  fill_table(std::vector<int32_t>(5, 50));
  EXPECT_EQ(write_list(), join({{"FH", "fh", "fh"}, bodies(1, 5, 50), {"L"}}));
}

// Configurations under which the paging alone would never end the list.
TEST_F(ListWriterTest, ListsThatCouldNotEndAreEnded) {
  BBS_LINES_V = "10";
  TOP_TEN_V = "6";
  fill_table({50, 40});
  const auto break_list = join({{"FH p1/1"}, bodies(1, 1, 50), {"B 2 40 FILE2.ZIP", "L"}});

  END_ACTION_V = "XYZ";
  EXPECT_EQ(write_list(), break_list);
  EXPECT_EQ(log().back(), "- Unknown END_ACTION XYZ, the list ends as with BRE");

  set_templates(filllist, nullptr, {});
  END_ACTION_V = "FIL";
  EXPECT_EQ(write_list(), break_list);
  EXPECT_EQ(log().back(),
            ": END_ACTION FIL without FILL_LINE, the list ends with its last position");

  END_ACTION_V = "IGN";  // goes on to TOP_TEN, then would need fill lines
  EXPECT_EQ(write_list(), join({{"FH p1/1"},
                                bodies(1, 1, 50),
                                {"B 2 40 FILE2.ZIP"},
                                {"B 3 0 ", "B 4 0 ", "B 5 0 ", "B 6 0 "},
                                {"L"}}));

  // The page's own footer begins before the last footer's room: the filling
  // stops where the footer begins.
  set_templates(filllist, nullptr, {"F $TOPNUM$"});
  set_templates(footlist, &FOOTER_LINES, {"f", "f"});
  END_ACTION_V = "FIL";
  EXPECT_EQ(write_list(),
            join({{"FH p1/1"}, bodies(1, 1, 50), {"B 2 40 FILE2.ZIP"}, fills(3, 7), {"L"}}));
  EXPECT_EQ(log().back(),
            ": LAST_FOOTER_LINES 1 is below FOOTER_LINES 2, the last page is filled up to "
            "LIST_FOOTER");
  END_ACTION_V = "IGN";
  EXPECT_EQ(write_list(), join({{"FH p1/1"},
                                bodies(1, 1, 50),
                                {"B 2 40 FILE2.ZIP"},
                                {"B 3 0 ", "B 4 0 ", "B 5 0 ", "B 6 0 "},
                                fills(7, 7),
                                {"L"}}));
}

// The first page has room for 3 - 1 - 2 = 0 positions and the later ones for -1. Each counts as
// one, which gives 4 pages for 4 positions, and the pages grow longer than BBS_LINES.
TEST_F(ListWriterTest, PagesWithoutRoomHoldOnePositionEach) {
  BBS_LINES_V = "3";
  TOP_TEN_V = "4";
  set_templates(firstheadlist, &FIRST_HEADER_LINES, {"FH $PAGENUM$/$ANZPAGE$"});
  set_templates(headlist, &HEADER_LINES, {"H $PAGENUM$/$ANZPAGE$", "h"});
  set_templates(footlist, &FOOTER_LINES, {"f", "f"});
  set_templates(lastfootlist, &LAST_FOOTER_LINES, {"L", "L"});
  fill_table({50, 40, 30, 20});
  EXPECT_EQ(write_list(), join({{"FH 1/4", "B 1 50 FILE1.ZIP", "f", "f"},
                                {"H 2/4", "h", "B 2 40 FILE2.ZIP", "f", "f"},
                                {"H 3/4", "h", "B 3 30 FILE3.ZIP", "f", "f"},
                                {"H 4/4", "h", "B 4 20 FILE4.ZIP", "L", "L"}}));
  EXPECT_EQ(log().front(),
            "- BBS_LINES 3 leaves no room for LIST_BODY beside the headers and footers, one "
            "position per page");
}

// No count lies below the negative minimum, so the list runs through TOP_TEN to a fill line. Debug
// is on because MAX_TLYLEN goes into the field widths of the debug line, which the writer holds to
// 1023 either way.
TEST_F(ListWriterTest, HugeSettingsStayInRange) {
  BBS_LINES_V = "99999999999";
  TOP_TEN_V = "3";
  TOP_TEN_MIN_V = "-99999999999";
  MAX_TLYLEN_V = "-99999999999";
  DEBUG_V = "1";
  fill_table({2147483647});
  EXPECT_EQ(write_list(), (std::vector<std::string>{"FH p1/1", "B 1 2147483647 FILE1.ZIP", "B 2 0 ",
                                                    "B 3 0 ", "F 4", "L"}));
}

TEST(PageCountTest, Table) {
  struct Case {
    int64_t entries, first, last, mid, pages;
    bool no_room;
  };
  // In the order entries, first, last, mid, pages, no_room. For 16 positions at 5 per page, the
  // first and last pages take 10 and the remaining 6 need two more, so 4. In {4, -3, 1, 2} the
  // first page is raised to one position, the last takes one, and the remaining two share a middle
  // page, so 3.
  const Case cases[] = {
      {8, 17, 19, 19, 1, false}, {15, 5, 5, 5, 3, false}, {3, 5, 5, 5, 1, false},
      {5, 5, 5, 5, 1, false},    {6, 5, 5, 5, 2, false},  {16, 5, 5, 5, 4, false},
      {4, 1, 0, 0, 4, true},     {4, -3, 1, 2, 3, true},  {0, 5, 5, 5, 0, false},
  };
  for (const Case& c : cases) {
    bool no_room = false;
    EXPECT_EQ(tly_page_count(c.entries, c.first, c.last, c.mid, &no_room), c.pages)
        << c.entries << " " << c.first << " " << c.last << " " << c.mid;
    EXPECT_EQ(no_room, c.no_room) << c.entries;
  }
}

TEST_F(ListWriterTest, WriteFailuresAreReported) {
  fill_table({12});
  // Looks for an error line, marked by a leading "- ", that names the path.
  const auto logged = [this](const std::string& text) {
    for (const std::string& line : log()) {
      if (line.rfind("- ", 0) == 0 && line.find(text) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_EQ(write_bestdownload(dir.path() + "/missing/dir/BESTDL.MEC", 1, 1, table), 0);
  EXPECT_TRUE(logged("missing/dir/BESTDL.MEC"));
  // On Linux this device can be opened, but writing to it fails as on a full disk, while the path
  // above fails for its missing directory.
  EXPECT_EQ(write_bestdownload("/dev/full", 1, 1, table), 0);
  EXPECT_TRUE(logged("/dev/full"));
  EXPECT_EQ(write_bestdownload(dir.file("BESTDL.MEC"), 1, 1, table), 1);
}

TEST_F(ListWriterTest, HugeBbsLinesFillsAPageOfTheLargestSize) {
  // Found by trying huge numbers: a page of 2^31 lines filled with FIL
  // would write gigabytes.
  BBS_LINES_V = "99999999999";
  END_ACTION_V = "FIL";
  fill_table({12});
  const std::vector<std::string> lines = write_list();
  EXPECT_EQ(lines.size(), static_cast<size_t>(kMaxPageLines));
  EXPECT_EQ(lines.back(), "L");
  EXPECT_EQ(log().front(), "- BBS_LINES 2147483647 is held at 9999");
}

// The JSON form lists the places the templates would list as body lines, and
// is a JSON document whatever the table holds: read back by a JSON parser.
TEST_F(ListWriterTest, JsonListHoldsThePlacesOfTheEndAction) {
  TOP_TEN_V = "5";
  TOP_TEN_MIN_V = "10";
  struct Case {
    std::vector<int32_t> counts;
    std::string end_action, places;
  };
  // FIL gives the same places as BRE, since fill lines are not places. IGN lowers the minimum from
  // 10 to 1, which lets in the count of 5 but not the empty positions. The empty table gives no
  // place at all, unlike the templates, which would still write position 1.
  const Case cases[] = {
      {{20, 12, 5}, "BRE", "1 FILE1.ZIP 20|2 FILE2.ZIP 12|"},
      {{20, 12, 5}, "FIL", "1 FILE1.ZIP 20|2 FILE2.ZIP 12|"},
      {{20, 12, 5}, "IGN", "1 FILE1.ZIP 20|2 FILE2.ZIP 12|3 FILE3.ZIP 5|"},
      {{}, "BRE", ""},
  };
  const std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1]))\n"
      "print(d['areas'], d['files'], d['downloads'], d['days'], end=' ')\n"
      "print(''.join('%d %s %d|' % (p['rank'], p['name'], p['count'])\n"
      "              for p in d['places']))\n";
  for (const Case& c : cases) {
    fill_table(c.counts);
    END_ACTION_V = c.end_action;
    List_Options options;
    options.style.form = List_Form::Json;
    options.days = 7;
    // A value of 0 or more takes the place of GI_Downloads, which is 0 here, so the output shows
    // which of the two was used.
    options.downloads = 37;
    const std::string path = dir.file("TOP.JSON");
    ASSERT_EQ(write_bestdownload(path, 3, 40, table, options), 1);
    // Python exits with an error if the text does not parse, so the status checks the syntax and
    // the output checks the values.
    const e2e::RunResult r = e2e::run("/usr/bin/python3", {"-c", script, path}, dir.path());
    EXPECT_EQ(r.status, 0) << e2e::read_file(path);
    EXPECT_EQ(r.output, "3 40 37 7 " + c.places + "\n") << c.end_action;
  }
}

}  // namespace
