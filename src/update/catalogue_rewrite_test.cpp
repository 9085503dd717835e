/*
 * Checks the cleaning and recomposing of single catalogue lines through tables of input and
 * expected text; no catalogue is opened. The settings are globals that the rewrite reads anew on
 * each call here, so a test assigns them first and then calls uti_kill_chars or upd_rewrite_line.
 * The fixture resets them around every test, which keeps one test's settings out of the next.
 */
#include "update/catalogue_rewrite.h"

#include <gtest/gtest.h>

#include "config/config.h"

namespace {

class CatalogueRewriteTest : public ::testing::Test {
 protected:
  void SetUp() override { tly_reset_config(); }
  void TearDown() override { tly_reset_config(); }
};

// One row: the settings as configuration text, then the line before and after. kill_char holds a
// decimal character code, so "46" puts a '.' and "95" a '_'.
struct KillCase {
  const char* trunc_line;
  const char* kill_asc255;
  const char* kill_ctrlz;
  const char* kill_char;  // nullptr: the default
  std::string line;
  std::string expected;
};

TEST_F(CatalogueRewriteTest, KillCharsCutsAndReplaces) {
  // Kept as separate strings because a hex escape takes in every hex digit after it: "\xFFA" would
  // be read as one escape, not as byte 255 and an A.
  const std::string ff = "\xFF";
  const std::string esc = "\x1B";
  const KillCase cases[] = {
      // Defaults clean nothing; 26 is never touched.
      {"0", "0", "0", nullptr, "A" + ff + esc + "\x1A" + "B", "A" + ff + esc + "\x1A" + "B"},
      {"0", "1", "0", nullptr, ff + "A" + ff + esc, " A " + esc},
      {"0", "1", "0", "32", "A" + ff + ff, "A  "},
      {"0", "1", "0", "46", "A" + ff + "B", "A.B"},
      {"0", "0", "1", "46", "A" + esc + ff + "\x1A", "A." + ff + "\x1A"},
      {"0", "1", "1", "95", esc + ff, "__"},
      // Code 0 removes the byte rather than ending the line there.
      {"0", "1", "1", "0", "FOO.ZIP" + ff + " A" + esc + " tool", "FOO.ZIP A tool"},
      // Only lengths above 12 cut.
      {"12", "0", "0", nullptr, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      {"13", "0", "0", nullptr, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLM"},
      {"13", "0", "0", nullptr, "ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
      {"-5", "0", "0", nullptr, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},
      // Cut first, then clean what is left.
      {"14", "1", "0", "46", "ABCDEFGHIJKLM" + ff + ff, "ABCDEFGHIJKLM."},
  };
  for (const KillCase& c : cases) {
    // Needed for each row: KILL_CHAR is assigned only when the row names one, so a nullptr row
    // would otherwise inherit the character of an earlier row.
    tly_reset_config();
    TRUNC_LINE = c.trunc_line;
    KILL_ASC255 = c.kill_asc255;
    KILL_CTRLZ = c.kill_ctrlz;
    if (c.kill_char != nullptr) KILL_CHAR = c.kill_char;
    std::string line = c.line;
    uti_kill_chars(line);
    EXPECT_EQ(c.expected, line) << "TRUNC_LINE " << c.trunc_line << " KILL_CHAR "
                                << (c.kill_char ? c.kill_char : "default");
  }
}

// Runs on the default settings, so nothing is cut or replaced. A missing or non-numeric counter
// becomes [00], [5] is padded to [05], and a name beyond 12 characters pushes the counter right
// instead of being shortened.
TEST_F(CatalogueRewriteTest, RewriteLineGivesEveryEntryItsCounterField) {
  struct Case {
    std::string line;
    std::string expected;
    int entries;
  };
  const std::string long_name(1500, 'x');
  const Case cases[] = {
      {"foo.zip A tool", "FOO.ZIP      [00] A tool", 1},
      {"FOO.ZIP /b [5] A tool", "FOO.ZIP      /b [05] A tool", 1},
      {"FOO.ZIP", "FOO.ZIP      [00] ", 1},
      {"FOO.ZIP [NEW] Fresh", "FOO.ZIP      [00] Fresh", 1},
      {"FOO.ZIP [123] Many", "FOO.ZIP      [123] Many", 1},
      {"verylongname.zip x", "VERYLONGNAME.ZIP [00] x", 1},
      {"-- a comment", "-- a comment", 0},
      {"   continued text", "   continued text", 0},
      {"", "", 0},
      // Far beyond any line buffer: kept whole.
      {long_name + " d", std::string(1500, 'X') + " [00] d", 1},
  };
  for (const Case& c : cases) {
    // Starts from 0 for each row because the rewrite adds to the count and never sets it.
    int entries = 0;
    EXPECT_EQ(c.expected, upd_rewrite_line(c.line, entries)) << c.line;
    EXPECT_EQ(c.entries, entries) << c.line;
  }
}

TEST_F(CatalogueRewriteTest, RewriteLineCutsTheLineAsReadNotTheComposedOne) {
  // The first 14 bytes of the input are "foo.zip A tool". The composed line has 24 characters and
  // stays whole, since the cut is made before the padding and counter are added.
  TRUNC_LINE = "14";
  int entries = 0;
  EXPECT_EQ("FOO.ZIP      [00] A tool", upd_rewrite_line("foo.zip A tool with more", entries));
  EXPECT_EQ(1, entries);
}

}  // namespace
