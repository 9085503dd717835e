#include "toplist/recent.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "unit_test_env.h"

namespace {

platform::LocalTime at(int year, int month, int day, int hour, int minute) {
  return platform::LocalTime{year, month, day, hour, minute, 0};
}

// Whether one statistics line falls into the period of `days` days before
// `now`: the line holds the year of its writing.
TEST(RecentTest, PeriodsAcrossMonthAndYearEnds) {
  struct Case {
    platform::LocalTime now;
    std::string line;
    int32_t days;
    bool counted;
  };
  const Case cases[] = {
      // New Year's Day: December's downloads, written in the old year or in
      // the new one, are December's.
      {at(2027, 1, 1, 0, 30), "127 12 31 23 50 00 10 A.ZIP Area", 1, true},
      {at(2027, 1, 1, 0, 30), "126 12 31 23 50 00 10 A.ZIP Area", 1, true},
      {at(2027, 1, 1, 0, 30), "127 12 30 23 00 00 10 A.ZIP Area", 1, false},
      {at(2027, 1, 1, 0, 30), "127 01 01 00 10 00 10 A.ZIP Area", 1, true},
      {at(2027, 1, 1, 0, 30), "127 12 25 12 00 00 10 A.ZIP Area", 7, true},
      {at(2027, 1, 1, 0, 30), "126 12 24 12 00 00 10 A.ZIP Area", 7, false},
      // Weeks later, a line written on New Year's Day still counts in December.
      {at(2027, 2, 10, 3, 0), "127 12 20 12 00 00 10 A.ZIP Area", 60, true},
      {at(2027, 2, 10, 3, 0), "127 12 20 12 00 00 10 A.ZIP Area", 50, false},
      // Month ends, a leap day included.
      {at(2026, 3, 1, 2, 0), "126 02 28 03 00 00 10 A.ZIP Area", 1, true},
      {at(2026, 3, 1, 2, 0), "126 02 28 01 59 00 10 A.ZIP Area", 1, false},
      {at(2028, 3, 1, 1, 0), "128 02 29 12 00 00 10 A.ZIP Area", 1, true},
      {at(2026, 5, 1, 3, 0), "126 04 30 03 00 01 10 A.ZIP Area", 1, true},
      {at(2026, 5, 1, 3, 0), "126 04 30 03 00 00 10 A.ZIP Area", 1, false},
      // The run's own moment belongs to the period; the years 1999 and 2000.
      {at(2026, 5, 1, 3, 0), "126 05 01 03 00 00 10 A.ZIP Area", 1, true},
      {at(2000, 1, 1, 0, 5), "100 12 31 23 59 00 10 A.ZIP Area", 1, true},
      {at(2000, 1, 1, 0, 5), "99 12 31 23 59 00 10 A.ZIP Area", 1, true},
  };
  for (const Case& c : cases) {
    UnitTestEnv env;
    const std::string statfile = env.write("DLSTATS.LOG", c.line + "\r\n");
    Recent_Downloads recent;
    ASSERT_TRUE(tly_read_recent(statfile, c.days, c.now, recent)) << c.line;
    EXPECT_EQ(recent.count("a.zip", "AREA"), c.counted ? 1 : 0)
        << c.line << " on " << c.now.year << "-" << c.now.month << "-" << c.now.day;
  }
}

TEST(RecentTest, LinesOfOtherFormsAreSkippedAndReported) {
  UnitTestEnv env;
  const std::string statfile =
      env.write("DLSTATS.LOG", e2e::crlf({
                                   "126 12 14 19 41 00 2025 FOO BAR.ZIP Windows programs",
                                   "126 13 14 19 41 00 2025 FOO.ZIP Utilities",  // unknown month
                                   "126 12 32 19 41 00 2025 FOO.ZIP Utilities",
                                   "126 12 14 24 41 00 2025 FOO.ZIP Utilities",
                                   "126 12 14 19 41 00 FOO.ZIP Utilities",  // no size
                                   "126 12 14 19 41 00 2025 FOO.ZIP",       // no area
                                   "",
                                   "126 12 14 19 41 00 7 foo.zip Utilities",
                               }));
  Recent_Downloads recent;
  ASSERT_TRUE(tly_read_recent(statfile, 30, at(2026, 12, 16, 3, 0), recent));
  EXPECT_EQ(recent.count("FOO.ZIP", "Utilities"), 1);
  // A file name with a blank is found by its name and its area.
  EXPECT_EQ(recent.count("foo bar.zip", "Windows programs"), 1);
  EXPECT_EQ(env.messages(),
            std::vector<std::string>{"- 5 lines of " + statfile + " are no statistics lines"});
}

TEST(RecentTest, MissingFileHoldsNoDownloads) {
  UnitTestEnv env;
  Recent_Downloads recent;
  EXPECT_TRUE(tly_read_recent(env.path("NONE.LOG"), 7, at(2026, 12, 16, 3, 0), recent));
  EXPECT_EQ(recent.count("FOO.ZIP", "Utilities"), 0);
  // A folder in its place cannot be read.
  e2e::make_dirs(env.path("DIR.LOG"));
  EXPECT_FALSE(tly_read_recent(env.path("DIR.LOG"), 7, at(2026, 12, 16, 3, 0), recent));
}

}  // namespace
