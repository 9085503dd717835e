/*
 * Checks the layout of the statistics line, then the appending to a real file, the switch that
 * turns it off, and the reporting of files that are missing or cannot be opened.
 */
#include "logscan/download_stats.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "unit_test_env.h"

namespace {

dl_found_rec statistics_record(const std::string& path) {
  dl_found_rec record;
  record.path = path;
  record.area = "UTILITIES";
  record.day = 14;
  record.month = 12;
  record.hour = 19;
  record.minute = 41;
  record.second = 0;
  return record;
}

TEST(DownloadStatistics, LineLayout) {
  dl_found_rec record = statistics_record("C:\\FILES\\UTIL\\FOO.ZIP");
  EXPECT_EQ(rdl_statistics_line(record, 1998, 123456),
            "98 12 14 19 41 00 123456 FOO.ZIP UTILITIES");
  // Month 13 is printed as given, since the values are not checked, and a name without extension
  // gets no dot.
  record.month = 13;
  record.day = 3;
  record.path = "C:\\FILES\\NOEXT";
  EXPECT_EQ(rdl_statistics_line(record, 2026, 0), "126 13 03 19 41 00 0 NOEXT UTILITIES");
}

TEST(DownloadStatistics, AppendsOneLinePerCallAndReportsAMissingFile) {
  UnitTestEnv env;
  // The record carries no year, so the clock supplies it: 2025 - 1900 = 125. Month and day still
  // come from the record, hence 12 14 and not a day in June.
  platform::set_test_clock(1750000000);  // June 2025
  const std::string file = env.write("FOO.ZIP", std::string(1234, 'x'));
  const std::string statfile = env.path("DL.STA");
  uti_write_download(statfile, statistics_record(file));
  uti_write_download(statfile, statistics_record(file));
  uti_write_download(statfile, statistics_record(env.path("GONE.ZIP")));
  platform::clear_test_clock();
  const std::string line = "125 12 14 19 41 00 1234 FOO.ZIP UTILITIES\r\n";
  EXPECT_EQ(env.read("DL.STA"), line + line);
  EXPECT_EQ(env.messages(),
            std::vector<std::string>{"- " + env.path("GONE.ZIP") + ": No such file or directory"});
}

TEST(DownloadStatistics, OffWhenTheNameBeginsWithZero) {
  UnitTestEnv env;
  const std::string file = env.write("FOO.ZIP", "x");
  uti_write_download("0", statistics_record(file));
  // The switch is tested before the file is examined, so even a missing download is not reported.
  uti_write_download("0", statistics_record(env.path("GONE.ZIP")));
  EXPECT_FALSE(e2e::exists("0"));
  EXPECT_TRUE(env.messages().empty());
}

TEST(DownloadStatistics, FileThatCannotBeOpenedIsReported) {
  UnitTestEnv env;
  const std::string file = env.write("FOO.ZIP", "x");
  // A directory in place of the statistics file makes the open fail.
  e2e::make_dirs(env.path("DL.STA"));
  uti_write_download(env.path("DL.STA"), statistics_record(file));
  EXPECT_EQ(env.messages(),
            std::vector<std::string>{"- " + env.path("DL.STA") + ": Is a directory"});
}

}  // namespace
