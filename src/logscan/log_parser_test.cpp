#include "logscan/log_parser.h"

#include <gtest/gtest.h>

namespace {

TEST(LogParser, TimeStampedLinesByTheirBlanksAndColons) {
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19:41:00 MAX  DL-Z: C:\\A.ZIP"), 1);
  EXPECT_EQ(rdl_is_time_stamped("  xx Foo ab:cd:ef"), 1);  // digits and month are not checked
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19:41:0"), 1);   // 16 characters
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19:41:"), 1);    // 15 characters
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19:41"), 0);     // too short
  EXPECT_EQ(rdl_is_time_stamped("+ 14 Dec 19-41:00 X"), 0);
  EXPECT_EQ(rdl_is_time_stamped("+14 Dec 19:41:00 X"), 0);
  EXPECT_EQ(rdl_is_time_stamped(""), 0);
}

TEST(LogParser, MonthNumbers) {
  const char* months[] = {"Jan", "feb", "MAR", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "dEc"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(uti_date_to_num(months[i]), i + 1) << months[i];
  EXPECT_EQ(uti_date_to_num("Foo"), 13);
  EXPECT_EQ(uti_date_to_num("Janu"), 13);
  EXPECT_EQ(uti_date_to_num(""), 13);
}

struct ParseCase {
  const char* line;  // upper case, as the scan hands it over
  ParseResult result;
  const char* path;
  int day, month, hour, minute, second;
};

TEST(LogParser, TransferLinesOfTheBbsAndTheMailers) {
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
    SCOPED_TRACE(c.line);
    dl_found_rec record;
    record.path = "untouched";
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

TEST(LogParser, LongLinesAndPathsAreReadWhole) {
  const std::string path = "C:\\" + std::string(600, 'D') + "\\" + std::string(700, 'F') + ".ZIP";
  dl_found_rec record;
  ASSERT_EQ(rdl_parse_transfer(
                "+ 14 DEC 19:41:00 BINK SENT-Z: " + path + " " + std::string(2000, 'X'), record),
            ParseResult::kParsed);
  EXPECT_EQ(record.path, path);
}

}  // namespace
