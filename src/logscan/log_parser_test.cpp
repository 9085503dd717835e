/*
 * Checks the log parser against sample lines: which lines carry a time stamp, how stamps without a
 * year are ordered, which lines are transfers, and what path and date come out of them. Most tests
 * walk a table and name the failing row in the message. The tests share no state and read no
 * files, so a new log format is covered by adding rows to the tables.
 */
#include "logscan/log_parser.h"

#include <gtest/gtest.h>

namespace {

// Only the length and five fixed positions matter. The length test has to come first, since
// position 14 is read and a shorter line has none.
TEST(LogParser, TimeStampedLinesByTheirBlanksAndColons) {
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19:41:00 MAX  DL-Z: C:\\A.ZIP"), 1);
  EXPECT_EQ(rdl_is_time_stamped("  xx Foo ab:cd:ef"), 1);  // digits and month are not checked
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19:41:0"), 1);   // 16 characters
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19:41:"), 1);    // 15 characters
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19:41"), 0);     // too short
  // Position 11 holds '-' where the colon belongs.
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19-41:00 X"), 0);
  // Without the blank after the level, position 1 holds a digit and everything behind it stands
  // one place too early.
  EXPECT_EQ(rdl_is_time_stamped("+14 Dec 19:41:00 X"), 0);
  EXPECT_EQ(rdl_is_time_stamped(""), 0);
}

// 13 stands for an unknown month. rdl_stamp_seconds refuses it, while rdl_parse_transfer stores it
// and still reports kParsed, as the row with FOO further down expects.
TEST(LogParser, MonthNumbers) {
  const char* months[] = {"Jan", "feb", "MAR", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "dEc"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(uti_date_to_num(months[i]), i + 1) << months[i];
  EXPECT_EQ(uti_date_to_num("Foo"), 13);
  // The length is tested before the letters, so a text that merely begins with a month's name is
  // refused.
  EXPECT_EQ(uti_date_to_num("Janu"), 13);
  EXPECT_EQ(uti_date_to_num(""), 13);
}

// The log gives no year: times compare within the half year behind one
// another, over the turn of the year too.
TEST(LogParser, StampTimesAndWhichComesAfter) {
  const struct {
    const char* line;
    // Each month has 31 days here, so 16 Dec lies 11 * 31 + 15 = 356 days into the year. A blank
    // may replace the first digit of a day. The row ending in "19:41:0" counts as time-stamped
    // with its 16 characters, but the seconds need 17.
    int64_t seconds;  // -1: cannot be read
  } stamps[] = {
      {"+ 01 Jan 00:00:00 X", 0},
      {"= 16 Dec 08:01:15 MAX  DL-Z file/a.zip", ((11 * 31 + 15) * 86400) + 8 * 3600 + 75},
      {"+  5 Feb 10:00:00.12 X", ((31 + 4) * 86400) + 36000},
      {"+ 14 Foo 19:41:00 X", -1},
      {"+ 32 Dec 19:41:00 X", -1},
      {"+ 14 Dec 24:00:00 X", -1},
      {"+ 14 Dec 19:4x:00 X", -1},
      {"+ 14 Dec 19:41:0", -1},
      {"no stamp", -1},
  };
  for (const auto& c : stamps) EXPECT_EQ(rdl_stamp_seconds(c.line), c.seconds) << c.line;

  // The difference is taken modulo a year of 372 days and means "after" from one second up to 186
  // days. From 31 Dec 23:59:59 to 02 Jan 00:00:01 it wraps to 86402 seconds, which is after. From
  // January to May it is 124 days, also after; from January to November it is 310, which is not.
  // Equal times give 0 and are not after.
  const struct {
    const char* later;
    const char* earlier;
    bool after;
  } pairs[] = {
      {"+ 16 Dec 08:01:16 X", "+ 16 Dec 08:01:15 X", true},
      {"+ 16 Dec 08:01:15 X", "+ 16 Dec 08:01:15 X", false},
      {"+ 15 Dec 23:00:00 X", "+ 16 Dec 08:01:15 X", false},
      {"+ 02 Jan 00:00:01 X", "+ 31 Dec 23:59:59 X", true},
      {"+ 31 Dec 23:59:59 X", "+ 02 Jan 00:00:01 X", false},
      {"+ 01 May 00:00:00 X", "+ 01 Jan 00:00:00 X", true},
      {"+ 01 Nov 00:00:00 X", "+ 01 Jan 00:00:00 X", false},  // rather eight weeks before
  };
  for (const auto& c : pairs)
    EXPECT_EQ(rdl_stamp_after(rdl_stamp_seconds(c.later), rdl_stamp_seconds(c.earlier)), c.after)
        << c.later << " after " << c.earlier;
}

// The path and the numbers are compared only for kParsed; in the other rows they are fillers.
struct ParseCase {
  const char* line;  // upper case, as the scan hands it over
  ParseResult result;
  const char* path;
  int day, month, hour, minute, second;
};

// The tag must stand at position 18, or at 21 when position 17 is not a blank. Hence ".1 MAX" is
// no transfer, its tag being at 20, and neither is a line with two blanks before MAX. ",12 MAX"
// has its tag at 21 and is taken for a transfer, but then lacks the '.', so it is unreadable.
TEST(LogParser, TransferLinesOfTheBbsAndTheMailers) {
  // A path ends at the first blank, so "EXTRA WORDS" is dropped. A binkd path instead runs up to
  // the last " (" of a line that closes with a parenthesis, which keeps "MY FILE.ZIP" whole.
  const ParseCase cases[] = {
      {"+ 14 DEC 19:41:00 MAX  DL-Z: C:\\FILES\\UTIL\\FOO.ZIP", ParseResult::kParsed,
       "C:\\FILES\\UTIL\\FOO.ZIP", 14, 12, 19, 41, 0},
      {"+ 14 DEC 19:41:00.12 MAX  DL-Z: C:\\FILES\\UTIL\\FOO.ZIP", ParseResult::kParsed,
       "C:\\FILES\\UTIL\\FOO.ZIP", 14, 12, 19, 41, 0},
      {"+ 03 JAN 01:02:03 BINK SENT-H C:\\X\\A.LZH EXTRA WORDS", ParseResult::kParsed,
       "C:\\X\\A.LZH", 3, 1, 1, 2, 3},
      {"  07 MAR 23:59:59 BINK HYDRA: SENT D:\\IN\\B.ZIP (1234B)", ParseResult::kParsed,
       "D:\\IN\\B.ZIP", 7, 3, 23, 59, 59},
      {"  07 MAR 23:59:59.99 BINK JANUS: SENT D:\\IN\\C.ZIP", ParseResult::kParsed, "D:\\IN\\C.ZIP",
       7, 3, 23, 59, 59},
      {"# 09 FOO 08:00:00 MAX  DL-Z: \\NODRIVE\\D.ZIP", ParseResult::kParsed, "\\NODRIVE\\D.ZIP", 9,
       13, 8, 0, 0},
      // The Hydra text stands five positions behind the tag; the tag itself
      // is not tested.
      {"+ 14 DEC 19:41:00 XXXX HYDRA: SENT E:\\F.ZIP", ParseResult::kParsed, "E:\\F.ZIP", 14, 12,
       19, 41, 0},
      // Maximus/UNIX and its revival: no colon behind the protocol letter,
      // relative or absolute host paths.
      {"= 16 DEC 16:54:01 MAX  DL-Z SPOOL/FILE/UNCHECK/BAR.ZIP", ParseResult::kParsed,
       "SPOOL/FILE/UNCHECK/BAR.ZIP", 16, 12, 16, 54, 1},
      {"= 16 DEC 16:54:02 MAX  DL-1 /VAR/MAX/FILES/FOO.ZIP", ParseResult::kParsed,
       "/VAR/MAX/FILES/FOO.ZIP", 16, 12, 16, 54, 2},
      // BinkleyTerm XE's transfer words.
      {"+ 16 DEC 17:00:01 BINK SENT-Z/32 C:\\X\\A.ZIP", ParseResult::kParsed, "C:\\X\\A.ZIP", 16,
       12, 17, 0, 1},
      {"+ 16 DEC 17:00:01 BINK SENT-H/32 C:\\X\\A.ZIP", ParseResult::kParsed, "C:\\X\\A.ZIP", 16,
       12, 17, 0, 1},
      {"+ 16 DEC 17:00:01 BINK SENT-H  C:\\X\\A.ZIP", ParseResult::kParsed, "C:\\X\\A.ZIP", 16, 12,
       17, 0, 1},
      {"+ 16 DEC 17:00:01 BINK SENT-J C:\\X\\A.ZIP", ParseResult::kParsed, "C:\\X\\A.ZIP", 16, 12,
       17, 0, 1},
      {"+ 16 DEC 17:00:01 BINK SENT-X: C:\\X\\A.ZIP", ParseResult::kParsed, "C:\\X\\A.ZIP", 16, 12,
       17, 0, 1},
      // binkd: "[pid] sent: path (size, cps, address)", any level character.
      {"+ 16 DEC 17:00:04 [2751] SENT: /VAR/MAX/DATA/FILES/UTIL/FOO.ZIP (118379, 59189.50 CPS, "
       "2:5020/52@FIDONET)",
       ParseResult::kParsed, "/VAR/MAX/DATA/FILES/UTIL/FOO.ZIP", 16, 12, 17, 0, 4},
      {"  01 JAN 00:00:00 [7] SENT: C:\\FILES\\MY FILE.ZIP (1, 1.00 CPS, 1:2/3@FIDONET)",
       ParseResult::kParsed, "C:\\FILES\\MY FILE.ZIP", 1, 1, 0, 0, 0},
      {"! 02 FEB 03:04:05 [123456] SENT: /OUT/B.ZIP", ParseResult::kParsed, "/OUT/B.ZIP", 2, 2, 3,
       4, 5},
      {"+ 16 DEC 17:00:04 [2751] SENT: ", ParseResult::kUnreadable, "", 0, 0, 0, 0, 0},
      // The lines as the programs write them, in mixed case: the path comes
      // back upper-cased, the other words are read in any case.
      {"+ 16 Dec 17:00:04 [2751] sent: /var/max/Files/foo.zip (118379, 59189.50 CPS, "
       "2:5020/52@fidonet)",
       ParseResult::kParsed, "/VAR/MAX/FILES/FOO.ZIP", 16, 12, 17, 0, 4},
      {"+ 14 Dec 19:41:00 Max  DL-Z: C:\\Files\\my.zip", ParseResult::kParsed, "C:\\FILES\\MY.ZIP",
       14, 12, 19, 41, 0},
      {"  14 Dec 19:41:00.12 Bink Hydra: Sent c:\\f.zip", ParseResult::kParsed, "C:\\F.ZIP", 14, 12,
       19, 41, 0},
      // binkd lines that send nothing, or receive.
      {"+ 16 DEC 17:00:04 [2751] RCVD: FOO.ZIP (1, 1.00 CPS, 2:5020/52@FIDONET)",
       ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      {"  16 DEC 17:00:03 [2751] SENDING /VAR/OUT/00A1B2C3.PKT AS 00A1B2C3.PKT (1234)",
       ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      {"! 16 DEC 17:00:03 [2751] FOO.ZIP SKIPPED BY REMOTE", ParseResult::kNotTransfer, "", 0, 0, 0,
       0, 0},
      {"+ 16 DEC 17:00:03 [2751] REMOTE ALREADY HAS FOO.ZIP", ParseResult::kNotTransfer, "", 0, 0,
       0, 0, 0},
      {"+ 16 DEC 17:00:09 [2751] DONE (TO 2:5020/52@FIDONET, OK, S/R: 1/0 (118379/0 BYTES))",
       ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      {"+ 16 DEC 17:00:04 [X1] SENT: /OUT/B.ZIP", ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      // Lines that lack the path, or a number, cannot be read.
      {"+ 14 DEC 19:41:00 MAX  DL-Z:", ParseResult::kUnreadable, "", 0, 0, 0, 0, 0},
      {"+ 14 DEC 19:41:00 MAX  DL-Z:   ", ParseResult::kUnreadable, "", 0, 0, 0, 0, 0},
      {"+ 14 DEC 19:41:00 BINK HYDRA: SENT", ParseResult::kUnreadable, "", 0, 0, 0, 0, 0},
      {"+ XX DEC 19:41:00 MAX  DL-Z: C:\\A.ZIP", ParseResult::kUnreadable, "", 0, 0, 0, 0, 0},
      {"+ 14 DEC 19:41:00,12 MAX  DL-Z: C:\\A.ZIP", ParseResult::kUnreadable, "", 0, 0, 0, 0, 0},
      // Not transfers: other texts, other positions, no time stamp.
      {"+ 14 DEC 19:41:00 BINK RECEIVED C:\\A.ZIP", ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      {"+ 14 DEC 19:41:00  MAX  DL-Z: C:\\A.ZIP", ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      {"+ 14 DEC 19:41:00.1 MAX  DL-Z: C:\\A.ZIP", ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      {"MAX  DL-Z: C:\\A.ZIP", ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      {"+ 14 DEC 19:41:00 MAX  DL", ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
      {"+ 14 DEC 19:41:00", ParseResult::kNotTransfer, "", 0, 0, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    // The comparisons below do not print the line themselves; the trace adds it to their failures.
    SCOPED_TRACE(c.line);
    dl_found_rec record;
    // A marker to show that a line that fails leaves the record alone: the parser fills a record
    // of its own and moves it over only on success.
    record.path = "untouched";
    // A wrong result ends the whole test, so the rows behind it are not tried.
    ASSERT_EQ(rdl_parse_transfer(c.line, record), c.result);
    if (c.result != ParseResult::kParsed) {
      EXPECT_EQ(record.path, "untouched");
      continue;
    }
    EXPECT_EQ(record.path, c.path);
    EXPECT_EQ(record.day, c.day);
    EXPECT_EQ(record.month, c.month);
    EXPECT_EQ(record.hour, c.hour);
    EXPECT_EQ(record.minute, c.minute);
    EXPECT_EQ(record.second, c.second);
  }
}

// The kind is told from the raw line. Only the line's characters are raised for the comparison, so
// the parser's own patterns have to be in upper case.
TEST(LogParser, KindOfALineToldInAnyCase) {
  EXPECT_EQ(rdl_transfer_kind("+ 14 Dec 19:41:00 Max  Dl-Z: C:\\A.ZIP"),
            TransferKind::kBbsOrMailer);
  // With hundredths the tag is looked for at position 21.
  EXPECT_EQ(rdl_transfer_kind("+ 14 Dec 19:41:00.12 BINK Sent-Z C:\\A.ZIP"),
            TransferKind::kBbsOrMailer);
  // "Hydra: Sent" is looked for at 23, five places behind the start of the mailer's tag.
  EXPECT_EQ(rdl_transfer_kind("  14 Dec 19:41:00 BINK Hydra: Sent C:\\A.ZIP"),
            TransferKind::kHydraOrJanus);
  EXPECT_EQ(rdl_transfer_kind("+ 14 Dec 19:41:00 [12] sent: /a.zip (1, 1.00 CPS, 1:2/3)"),
            TransferKind::kBinkd);
  // The number in brackets fits, but "] SENT: " does not follow, so a received file is not taken
  // for a download.
  EXPECT_EQ(rdl_transfer_kind("+ 14 Dec 19:41:00 [12] rcvd: a.zip (1, 1.00 CPS, 1:2/3)"),
            TransferKind::kNone);
  EXPECT_EQ(rdl_transfer_kind("+ 14 Dec 19:41:00 BINK Received C:\\A.ZIP"), TransferKind::kNone);
}

TEST(LogParser, LongLinesAndPathsAreReadWhole) {
  // 3 + 600 + 1 + 700 + 4 = 1308 characters, in upper case already, so that the parser's
  // upper-casing leaves the path equal to this one.
  const std::string path = "C:\\" + std::string(600, 'D') + "\\" + std::string(700, 'F') + ".ZIP";
  dl_found_rec record;
  // The 2000 characters behind the path are a word of their own and must not reach it.
  ASSERT_EQ(rdl_parse_transfer(
                "+ 14 DEC 19:41:00 BINK SENT-Z: " + path + " " + std::string(2000, 'X'), record),
            ParseResult::kParsed);
  EXPECT_EQ(record.path, path);
}

}  // namespace
