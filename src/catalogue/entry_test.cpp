#include "catalogue/entry.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config.h"

namespace {

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { tly_reset_config(); }
  void TearDown() override { tly_reset_config(); }
};

struct SplitCase {
  std::string line;
  std::string name, option, counter, rest;
  const char* left = "[";
  const char* right = "]";
};

TEST_F(EntryTest, SplitsALineIntoItsFourParts) {
  const std::string long_name(600, 'N');
  const std::string long_desc(2000, 'd');
  const SplitCase cases[] = {
      {"FOO.ZIP", "FOO.ZIP", "", "", ""},
      {"", "", "", "", ""},
      {"FOO.ZIP  ", "FOO.ZIP", "", "", ""},
      {"FOO.ZIP\tDesc", "FOO.ZIP\tDesc", "", "", ""},  // a tab separates nothing
      {"FOO.ZIP /b [3] Desc", "FOO.ZIP", "/b ", "3 ", "Desc"},
      {"FOO.ZIP     [05] A tool", "FOO.ZIP", "", "05 ", "A tool"},
      {"FOO.ZIP    Desc text", "FOO.ZIP", "", "", "Desc text"},
      {"FOO.ZIP Desc [05]", "FOO.ZIP", "", "", "Desc [05]"},
      {"FOO.ZIP /b", "FOO.ZIP", "/b ", "", ""},
      {"FOO.ZIP [12", "FOO.ZIP", "", "12 ", ""},
      {"FOO.ZIP [NEW] x", "FOO.ZIP", "", "NEW ", "x"},
      {"FOO.ZIP [ 7 ]  x ", "FOO.ZIP", "", " 7  ", "x "},
      {"FOO.ZIP []x", "FOO.ZIP", "", " ", "x"},
      // More than 6 characters in brackets that are no number belong to the
      // description; numbers of any width stay counters.
      {"CHECK.COM     [Check 1 of 2] Use this", "CHECK.COM", "", "", "[Check 1 of 2] Use this"},
      {"A.ZIP [1234567] x", "A.ZIP", "", "1234567 ", "x"},
      {"A.ZIP [ -1234567 ] x", "A.ZIP", "", " -1234567  ", "x"},
      {"A.ZIP [123456] x", "A.ZIP", "", "123456 ", "x"},
      {"A.ZIP [FREEWAR] x", "A.ZIP", "", "", "[FREEWAR] x"},
      {"A.ZIP /b [1 2 3 4] x", "A.ZIP", "/b ", "", "[1 2 3 4] x"},
      {"A.ZIP [no right delimiter here", "A.ZIP", "", "", "[no right delimiter here"},
      {" indented continuation", "", "", "", " indented continuation"},
      {"-------- comment", "", "", "", "-------- comment"},
      // Parts longer than the catalogue's usual room are kept whole.
      {long_name + " /averylongswitch [123456789] " + long_desc, long_name, "/averylongswitch ",
       "123456789 ", long_desc},
      // Equal delimiters: the right one is searched behind the left one.
      {"FOO.ZIP |5| Desc", "FOO.ZIP", "", "5 ", "Desc", "|", "|"},
      {"FOO.ZIP || Desc", "FOO.ZIP", "", " ", "Desc", "|", "|"},
      {"FOO.ZIP \xAE"
       "3\xAF Desc",
       "FOO.ZIP", "", "3 ", "Desc", "\xAE", "\xAF"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    LEFT_TLY_V = c.left;
    RGHT_TLY_V = c.right;
    std::string name = "x", option = "x", counter = "x", rest = "x";
    uti_split_line(c.line, name, option, counter, rest);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(option, c.option);
    EXPECT_EQ(counter, c.counter);
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(uti_is_file(c.line), !c.name.empty() ? 1 : 0);
  }
}

struct CounterCase {
  std::string counter;
  int raise;
  const char* width;
  const char* zero_padding;
  std::string expected;
  const char* left = "[";
  const char* right = "]";
};

TEST_F(EntryTest, FormatsTheCounterField) {
  const CounterCase cases[] = {
      {"05 ", 1, "2", "1", "[06] "},
      {"", 1, "2", "1", "[01] "},
      {"", 0, "2", "1", "[00] "},
      {"5 ", 0, "2", "0", "[ 5] "},
      {"5 ", 0, "0", "1", "[5] "},
      {" 7 ", 0, "2", "1", "[07] "},
      {"NEW ", 1, "2", "1", "[01] "},
      {"99 ", 1, "2", "1", "[100] "},
      // Wider than the usual four digits: widened, never cut.
      {"12345 ", 0, "2", "1", "[12345] "},
      {"12345 ", 1, "4", "1", "[12346] "},
      {"-3 ", 0, "2", "1", "[-3] "},
      // As printf pads: zeros after the sign, blanks before it, a negative
      // width left-justifies with blanks.
      {"-3 ", 0, "4", "1", "[-003] "},
      {"-3 ", 0, "4", "0", "[  -3] "},
      {"-3 ", 0, "-4", "1", "[-3  ] "},
      {"2147483647 ", 1, "2", "1", "[2147483647] "},
      {"-99999999999 ", 1, "12", "1", "[-2147483647] "},
      {"-99999999999 ", 0, "12", "0", "[-2147483648] "},
      {"5 ", 1, "3", "1", "|006| ", "|", "|"},
      // Huge numbers (found by fuzzing): the count is held at the 32-bit
      // maximum, and a field wider than its 10 digits acts as 10 wide
      // instead of failing to format and losing the count.
      {"99999999999 ", 1, "2", "1", "[2147483647] "},
      {"5 ", 1, "99999999999", "1", "[0000000006] "},
      {"5 ", 1, "11", "0", "[         6] "},
      {"5 ", 1, "-99999999999", "1", "[6         ] "},
  };
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.counter);
    MAX_TLYLEN_V = c.width;
    ZERO_PADDING_V = c.zero_padding;
    LEFT_TLY_V = c.left;
    RGHT_TLY_V = c.right;
    std::string counter = c.counter;
    uti_update_counter(counter, c.raise);
    EXPECT_EQ(counter, c.expected);
  }
}

TEST_F(EntryTest, ComposesEntriesAndGivesCommentLinesBackUnchanged) {
  EXPECT_EQ(uti_compose_entry("FOO.ZIP", "", "[05] ", "A tool"), "FOO.ZIP      [05] A tool");
  EXPECT_EQ(uti_compose_entry("VERYLONGNAME.ZIP", "", "[01] ", "x"), "VERYLONGNAME.ZIP [01] x");
  EXPECT_EQ(uti_compose_entry("FOO.ZIP", "/b ", "[03] ", ""), "FOO.ZIP      /b [03] ");

  // Split, raise, compose: the catalogue line a download leaves.
  const struct {
    std::string line, expected;
  } round_trips[] = {
      {"FOO.ZIP /b [3] Desc", "FOO.ZIP      /b [04] Desc"},
      {"FOO.ZIP    Desc text", "FOO.ZIP      [01] Desc text"},
      {"FOO.ZIP|", "FOO.ZIP|     [01] "},
      {" continuation line ", " continuation line "},
      {"-- separator", "-- separator"},
      {"", ""},
  };
  for (const auto& c : round_trips) {
    SCOPED_TRACE(c.line);
    std::string name, option, counter, rest;
    uti_split_line(c.line, name, option, counter, rest);
    if (uti_is_file(c.line)) uti_update_counter(counter, 1);
    EXPECT_EQ(uti_compose_entry(name, option, counter, rest), c.expected);
  }
}

TEST_F(EntryTest, CatalogueSiblingReplacesTheExtension) {
  EXPECT_EQ(tly_catalogue_sibling("C:\\FILES\\FILES.BBS", "FILES.NEW"),
            "C:\\FILES\\FILESFILES.NEW");
  EXPECT_EQ(tly_catalogue_sibling("C:\\FILES\\UTILS", "FILES.SAV"), "C:\\FILES\\UTILSFILES.SAV");
}

}  // namespace
