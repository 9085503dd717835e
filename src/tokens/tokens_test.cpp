/*
 * Checks how token lines are read and filled in: flags, width and name, cutting and padding, zero
 * filling, the built-in times and unmatched '$' signs. Tests set values in the process-wide list,
 * pass lines through `match` and compare the text that comes back. No style is given, so the
 * default Mecca form and CP437 apply. The fixture clears the list around each test and drops the
 * fixed clock afterwards, since either would carry over into the next test.
 */
#include "tokens/tokens.h"

#include <gtest/gtest.h>
#include <time.h>

#include "e2e_util.h"
#include "platform/clock.h"

namespace {

class TokensTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear_Replace_List(); }
  void TearDown() override {
    Clear_Replace_List();
    platform::clear_test_clock();
  }
  // Takes the line by value because Match_Tokens works in place; the caller's copy stays intact
  // for the failure message.
  static std::string match(std::string line) {
    Match_Tokens(line);
    return line;
  }
};

struct TokenCase {
  std::string line;
  std::string value;  // the value of NAME
  std::string expected;
};

// The cut comes before the number is read, so 12345 at width 3 is first "123" and then needs no
// zeros. For -42 at width 5 the sign and two digits leave room for two zeros, giving -0042. The
// last case holds its width at 511, hence 509 blanks before "ab".
TEST_F(TokensTest, WidthsFlagsAndNames) {
  const TokenCase cases[] = {
      {"$NAME$", "value", "value"},
      {"<$12NAME$>", "ABCDEFGHIJKLMNOP", "<ABCDEFGHIJKL>"},
      {"<$8NAME$>", "AB", "<      AB>"},
      {"<$-6NAME$>", "AB", "<AB    >"},
      {"$3NAME$", "ABCDEF", "ABC"},
      {"$03NAME$", "12345", "123"},
      {"$05NAME$", "42", "00042"},
      {"$05NAME$", "-42", "-0042"},
      {"$0NAME$", "  17abc", "17"},
      {"$0NAME$", "abc", "0"},
      {"<$-05NAME$>", "42", "<42   >"},
      {"$00005NAME$", "7", "00007"},
      {"$$", "x", ""},
      {"<$5$>", "x", "<     >"},
      {"$8XYZ$|", "x", "        |"},
      {"$03XYZ$", "x", "000"},
      {"$name$", "x", ""},                // names are compared with case
      {"$NAME$$NAME$", "ab", "abab"},     // back to back
      {"a $NAME$ b", "$X$", "a $X$ b"},   // a value is never scanned
      {"$NAME$\xF8", "v\xF8", "v\xF8 "},  // 0xF8 outside values only
      {"$NA\xF8ME$", "x", ""},            // ... also inside a name
      {"\xF8$-4NAME$\xF8", "ab", " ab   "},
      {"$0-5NAME$", "x", "0"},  // the name is -5NAME: unset, read as 0
      {"$999999999999NAME$", "ab", std::string(511 - 2, ' ') + "ab"},
  };
  for (const TokenCase& c : cases) {
    // Replaces the value of the case before, while XYZ stays unset throughout and reads as empty
    // text, or as 0 with the zero flag.
    Add_Replace_Value("NAME", c.value);
    EXPECT_EQ(match(c.line), c.expected) << "line " << c.line << " value " << c.value;
  }
}

TEST_F(TokensTest, TokenTextIsReadInOrder) {
  Token_Spec token;
  Format_Token("-012TOP NAME", token);
  EXPECT_TRUE(token.left_justify);
  EXPECT_TRUE(token.zero_pad);
  EXPECT_EQ(token.width, 12);
  EXPECT_EQ(token.name, "TOP NAME");
  // Reuses the filled `token` on purpose: left_justify can only be false again if Format_Token
  // resets every field first.
  Format_Token("0-5X", token);
  EXPECT_FALSE(token.left_justify);
  EXPECT_TRUE(token.zero_pad);
  EXPECT_EQ(token.width, 0);
  EXPECT_EQ(token.name, "-5X");
}

TEST_F(TokensTest, SettingTwiceKeepsOneValue) {
  Add_Replace_Value("A", "first");
  Add_Replace_Value("B", "other");
  Add_Replace_Value("A", "second");
  std::string value;
  EXPECT_EQ(Get_Replace_Value("A", value), 1);
  EXPECT_EQ(value, "second");
  EXPECT_EQ(Get_Replace_Value("C", value), 0);
  EXPECT_EQ(value, "");
}

// The first two '$' form a token; the third has no partner, so the text from it on is kept. The
// console shows the line after replacement, not as it was written.
TEST_F(TokensTest, UnmatchedDollarStaysAndWarnsOnTheConsole) {
  Add_Replace_Value("A", "x");
  testing::internal::CaptureStdout();
  const std::string line = match("$A$ costs $5 now");
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(line, "x costs $5 now");
  EXPECT_EQ(console, "*** Warning : Unmatched Token-Character ***\nx costs $5 now\n");
}

TEST_F(TokensTest, TimeAndDateAtFixedTimes) {
  struct TimeCase {
    int hour, minute;
    const char* hour12;
    const char* hour24;
  };
  const TimeCase cases[] = {
      {0, 0, "00:00am", "00:00"},   {0, 5, "00:05am", "00:05"},  {12, 0, "12:00am", "12:00"},
      {12, 30, "12:30am", "12:30"}, {13, 0, "01:00pm", "13:00"}, {18, 45, "06:45pm", "18:45"},
      {23, 59, "11:59pm", "23:59"},
  };
  for (const TimeCase& c : cases) {
    platform::set_test_clock(e2e::local_calendar(2001, 3, 5, c.hour, c.minute));
    EXPECT_EQ(match("$HOUR12$ $HOUR24$ $EURODATE$"),
              std::string(c.hour12) + " " + c.hour24 + " 05.03.2001");
  }
  platform::set_test_clock(e2e::local_calendar(2000, 1, 1, 9, 7));
  // In "-12HOUR24" the width ends at the first letter, so the 24 belongs to the name. Five
  // characters at width 12 get seven blanks on the right.
  EXPECT_EQ(match("$EURODATE$|$-12HOUR24$|"), "01.01.2000|09:07       |");
}

// Get_Replacement compares the built-in names before it looks at the list, so a value set under
// one of them is never shown.
TEST_F(TokensTest, BuiltInNamesWinOverSetValues) {
  platform::set_test_clock(e2e::local_calendar(2000, 1, 1, 9, 7));
  Add_Replace_Value("HOUR24", "never");
  EXPECT_EQ(match("$HOUR24$"), "09:07");
}

// The limit of 511 holds for a width written in the token; without one the value is neither cut
// nor padded.
TEST_F(TokensTest, LongLinesAndValuesAreKeptWhole) {
  const std::string long_value(3000, 'v');
  Add_Replace_Value("V", long_value);
  const std::string tail(2000, 't');
  EXPECT_EQ(match("$V$" + tail), long_value + tail);
}

}  // namespace
