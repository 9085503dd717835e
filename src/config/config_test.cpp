/*
 * Runs the configuration reader on small texts and checks the settings, lists, tables and log
 * messages that result. The fixture writes each text to a temporary directory that is also the
 * working directory, so both the relative name tly.cfg and the default log end up there. Settings
 * and lists are globals shared by the tests, so a test calls the reader before it looks at them.
 * The later tests go on to the lookups, which work on the lists and cursors that the reading left
 * behind.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include "config/lookups.h"
#include "e2e_util.h"

namespace {

// Reads `text` as tly.cfg in a fresh directory; returns the reader's result.
class ConfigTest : public ::testing::Test {
 protected:
  int read(const std::string& text) {
    e2e::write_file(dir_.file("tly.cfg"), text);
    return tly_read_configfile("tly.cfg");
  }
  std::string log() { return e2e::read_file(dir_.file("TLY.LOG")); }
  // Must stay declared before cwd_, which is built from its path; destruction runs in reverse, so
  // cwd_ goes first.
  e2e::TempDir dir_;
  e2e::ScopedCwd cwd_{dir_.path()};
};

std::vector<std::string> items(const StrList<std::string>& list) {
  return list.elems;
}

}  // namespace

TEST_F(ConfigTest, EmptyFileGivesDefaults) {
  ASSERT_EQ(read("% only a comment\r\n\r\n   \r\n"), 1);
  EXPECT_EQ(tly_top_ten(), 15);
  EXPECT_EQ(tly_top_ten_min(), 10);
  EXPECT_EQ(tly_end_action(), "BRE");
  EXPECT_EQ(tly_filesbbs(), "FILES.BBS");
  EXPECT_EQ(tly_bestdl_file(), ".\\BESTDL.MEC");
  EXPECT_EQ(tly_logfile(), ".\\TLY.LOG");
  EXPECT_EQ(tly_lastrun_file(), ".\\LASTRUN.DAT");
  EXPECT_EQ(tly_left_tly(), '[');
  EXPECT_EQ(tly_rght_tly(), ']');
  EXPECT_EQ(tly_kill_char(), ' ');
  EXPECT_EQ(tly_max_version(), 2);
  EXPECT_EQ(tly_bbs_lines(), 24);
  // 15 positions by default plus 5 more.
  EXPECT_EQ(dl_rec.size(), 20u);
  EXPECT_EQ(dl_rec_full.size(), 20u);
  EXPECT_TRUE(loglist.empty());
}

// A keyword matches in any case and also as the beginning of a longer word, so DEBUGGING sets
// DEBUG. A keyword without a value keeps the default, whereas a value that is only a comment
// empties the setting. Numbers outside 0 to 99 are stored as the nearer limit.
TEST_F(ConfigTest, KeywordLines) {
  struct Case {
    std::string line;
    const std::string* variable;
    std::string expected;
  } cases[] = {
      {"TOP_TEN 20 % twenty", &TOP_TEN_V, "20"},
      {"Top_Ten 20", &TOP_TEN_V, "20"},
      {"TOPTEN 20", &TOP_TEN_V, "15"},
      {"TOP_TEN", &TOP_TEN_V, "15"},
      {"DEBUGGING 1", &DEBUG_V, "1"},
      {"FULL_BESTDL %none", &FULL_BESTDL_V, ""},
      {"MIN_TLY_COUNT\t3", &TOP_TEN_MIN_V, "3"},
      {"\tMIN_TLY_COUNT 3", &TOP_TEN_MIN_V, "10"},  // a leading tab makes an empty word
      {"END_ACTION fill", &END_ACTION_V, "FILL"},
      {"TOP_TEN 250", &TOP_TEN_V, "99"},
      {"TOP_TEN -5", &TOP_TEN_V, "0"},
      {"TOP_TEN 99999999999", &TOP_TEN_V, "99"},
      {"KILL_CHAR 46", &KILL_CHAR, "46"},
      {"TOP_TEN 1\r\nTOP_TEN 2", &TOP_TEN_V, "2"},  // the last one wins
      {"XE_LOGFILE x.log", &XE_LOGFILE_V, "x.log"},
      {"TLY_LOGFILE 0", &TLY_LOGFILE_V, "0"},
      {"TOP_TEN 7", &TOP_TEN_V, "7"},  // a last line without line end
  };
  // Reading must start from the defaults: TOPTEN expects 15 although the case before it stored 20.
  for (const Case& c : cases) {
    ASSERT_EQ(read(c.line), 1) << c.line;
    EXPECT_EQ(*c.variable, c.expected) << c.line;
  }
}

// The table size comes from the limited value, not the written one: 150 becomes 99 and gives 104
// positions, -5 becomes 0 and gives 5.
TEST_F(ConfigTest, TablesFollowTopTen) {
  struct Case {
    const char* line;
    size_t size;
    int32_t top_ten;
  } cases[] = {
      {"TOP_TEN 20", 25, 20}, {"TOP_TEN 150", 104, 99}, {"TOP_TEN -5", 5, 0}, {"", 20, 15}};
  for (const Case& c : cases) {
    ASSERT_EQ(read(c.line), 1) << c.line;
    EXPECT_EQ(dl_rec.size(), c.size) << c.line;
    EXPECT_EQ(dl_rec_full.size(), c.size) << c.line;
    EXPECT_EQ(tly_top_ten(), c.top_ten) << c.line;
  }
}

TEST_F(ConfigTest, ListsInFileOrder) {
  ASSERT_EQ(read("LOGFILE a.log\r\n"
                 "SNAPSHOT a.snp\r\n"
                 "LOGFILE b.log\r\n"
                 "LIST_HEAD one\r\n"
                 "LIST_HEAD two\r\n"
                 "EXCLUDE %none\r\n"
                 "EXEC_LINE echo '100%' done\r\n"
                 "LAST_LIST_FOOTER x\r\n"
                 "LOGFILE c.log\n"),
            1);
  EXPECT_EQ(items(loglist), (std::vector<std::string>{"a.log", "b.log", "c.log"}));
  EXPECT_EQ(items(headlist), (std::vector<std::string>{"one", "two"}));
  // A value that is only a comment still adds an element, an empty one.
  EXPECT_EQ(items(excllist), (std::vector<std::string>{""}));
  // The percent sign inside the quoted text stays part of the command.
  EXPECT_EQ(items(execlist), (std::vector<std::string>{"echo '100%' done"}));
  EXPECT_EQ(tly_header_lines(), 2);
  EXPECT_EQ(tly_last_footer_lines(), 1);
  EXPECT_EQ(tly_footer_lines(), 0);
  // The cursor is back at the first element, where tly_get_logfile starts.
  EXPECT_EQ(loglist.akt, 0u);
}

TEST_F(ConfigTest, DebugLogsFromItsOwnLineOn) {
  ASSERT_EQ(read("TOP_TEN 3\r\nDEBUG 1\r\nBBS_LINES 10\r\nTLY_LOGFILE 0\r\n"), 1);
  std::vector<std::string> messages = e2e::log_messages(log());
  // TOP_TEN is missing because debugging was still off when its line was read; the DEBUG line
  // itself is already logged.
  EXPECT_EQ(messages, (std::vector<std::string>{": Keyword : DEBUG -- Value 1",
                                                ": Keyword : BBS_LINES -- Value 10"}));
}

TEST_F(ConfigTest, LongLinesAndBinaryFiles) {
  std::string long_value(5000, 'x');
  ASSERT_EQ(read("EXEC_LINE " + long_value + "\r\nFILESBBS " + std::string(600, 'F')), 1);
  EXPECT_EQ(items(execlist), (std::vector<std::string>{long_value}));
  EXPECT_EQ(tly_filesbbs(), std::string(600, 'F'));

  // The length is given because the text holds a zero byte, at which a string built from the bare
  // literal would end.
  EXPECT_EQ(read(std::string("TOP_TEN 3\r\n\x01\x02\0\x7f garbage\r\n", 22)), 0);
  EXPECT_NE(log().find("Config-File tly.cfg is not a text file"), std::string::npos);
}

TEST_F(ConfigTest, MissingFileIsReported) {
  EXPECT_EQ(tly_read_configfile("nothere.cfg"), 0);
  EXPECT_EQ(e2e::log_messages(log()),
            (std::vector<std::string>{"- nothere.cfg: No such file or directory", ""}));
}

TEST_F(ConfigTest, Lookups) {
  ASSERT_EQ(read("LOGFILE one.log\r\nLOGFILE two.log\r\nSNAPSHOT one.snp\r\n"
                 "EXCLUDE UTIL\r\nDRV_TRANSLATE CD\r\nDRV_TRANSLATE DE\r\nDRV_TRANSLATE cx\r\n"
                 "DRV_TRANSLATE Q\r\n"),
            1);
  std::string log, snap;
  EXPECT_EQ(tly_get_logfile(log, snap), 1);
  EXPECT_EQ(log, "one.log");
  EXPECT_EQ(snap, "one.snp");
  // Both lists moved on after the first pair; the snapshot list is now at its end, so the call
  // fails before it assigns anything.
  EXPECT_EQ(tly_get_logfile(log, snap), 0);  // the second log has no snapshot
  EXPECT_EQ(log, "one.log");

  // The element must be a beginning of the name in the same case: UTIL covers UTILITIES, but not
  // OS2UTIL or the shorter UTI.
  struct Excl {
    const char* name;
    int excluded;
  } names[] = {{"UTIL", 1}, {"UTILITIES", 1}, {"util", 0}, {"OS2UTIL", 0}, {"UTI", 0}};
  for (const Excl& e : names) EXPECT_EQ(tly_area_is_excluded(e.name), e.excluded) << e.name;

  // C becomes D and is not carried on to E by the next element. The one-letter element Q changes
  // nothing, and a path without a match still returns 1.
  struct Drive {
    std::string in, out;
  } drives[] = {{"C:\\FILES\\", "D:\\FILES\\"},
                {"D:\\X\\", "E:\\X\\"},
                {"c:\\files\\", "x:\\files\\"},
                {"Q:\\Q\\", "Q:\\Q\\"},
                {"E:\\", "E:\\"}};
  for (const Drive& d : drives) {
    std::string path = d.in;
    EXPECT_EQ(tly_translate_drive(path), 1);
    EXPECT_EQ(path, d.out) << d.in;
  }
  std::string empty;
  EXPECT_EQ(tly_translate_drive(empty), 0);
}

// An empty element is a beginning of any name, even of the empty one.
TEST_F(ConfigTest, EmptyExcludeExcludesAll) {
  ASSERT_EQ(read("EXCLUDE % none\r\n"), 1);
  EXPECT_EQ(tly_area_is_excluded("ANY"), 1);
  EXPECT_EQ(tly_area_is_excluded(""), 1);
}

TEST_F(ConfigTest, TranslationIsLoggedWithDebug) {
  ASSERT_EQ(read("DRV_TRANSLATE CD\r\nDEBUG 1\r\n"), 1);
  std::string path = "C:\\FILES\\A.ZIP";
  tly_translate_drive(path);
  std::vector<std::string> messages = e2e::log_messages(log());
  ASSERT_FALSE(messages.empty());
  // The message shows the path as it was before the letter was replaced.
  EXPECT_EQ(messages.back(), ": TRANS : C:\\FILES\\A.ZIP | C --> D");
}
