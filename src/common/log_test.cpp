/*
 * Checks the log's two outputs against exact text: the stamped line in the file and the short one
 * on the console. The fixture pins time zone, clock and working directory, so relative log names
 * land in a temporary folder. No test asks to keep the log open, so each message is on disk as
 * soon as uti_log() returns.
 */
#include "common/log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "config/config.h"
#include "e2e_util.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/flavour.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
    // Tests assign the global TLY_LOGFILE_V, so each one starts by resetting it.
    tly_reset_config();
    // 3 March 2001, 09:05:07 UTC
    platform::set_test_clock(983610307);
  }
  void TearDown() override { platform::clear_test_clock(); }
  e2e::TempDir dir_;
  // Must follow dir_, whose path it takes; members are destroyed in reverse order, so this one
  // ends first.
  e2e::ScopedCwd cwd_{dir_.path()};
};

}  // namespace

TEST_F(LogTest, FileAndConsoleLines) {
  testing::internal::CaptureStdout();
  uti_log('+', "Found %d fileareas", 3);
  uti_log(':', " ");  // an empty line in the file, nothing on the console
  // 300 characters overflow the 256-byte first try in vformat(), which forces its second pass.
  uti_log('-', "%s", std::string(300, 'x').c_str());  // long messages stay whole
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "+ Found 3 fileareas\n- " + std::string(300, 'x') + "\n");
  EXPECT_EQ(e2e::read_file(dir_.file("TLY.LOG")),
            "+ 03 Mar 09:05:07 TLY  Found 3 fileareas\r\n\r\n- 03 Mar 09:05:07 TLY  " +
                std::string(300, 'x') + "\r\n");
  EXPECT_EQ(GS_MELD, std::string(300, 'x'));

  // A second run appends.
  uti_log('*', "again");
  // Three lines from before, the empty one included, plus this one.
  EXPECT_EQ(e2e::lines_of(e2e::read_file(dir_.file("TLY.LOG"))).size(), 4u);
}

TEST_F(LogTest, SwitchedOffAndMissingDirectory) {
  TLY_LOGFILE_V = "0";
  testing::internal::CaptureStdout();
  uti_log(':', "quiet");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), ": quiet\n");
  EXPECT_FALSE(e2e::exists(dir_.file("0")));

  // The open fails before the message is echoed, so the error comes first; its text ends in a line
  // feed and the console adds another, hence the empty line.
  TLY_LOGFILE_V = "nodir\\TLY.LOG";
  testing::internal::CaptureStdout();
  uti_log('+', "still shown");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "- nodir/TLY.LOG: No such file or directory\n\n+ still shown\n");
}

TEST(StrerrorTest, BothFlavours) {
  EXPECT_EQ(platform::format_strerror("X.BBS", "No such file", platform::Flavour::Os2),
            "X.BBS: No such file");
  EXPECT_EQ(platform::format_strerror("X.BBS", "No such file", platform::Flavour::Win32),
            "X.BBS: No such file\n");
  EXPECT_EQ(platform::format_strerror("", "No such file", platform::Flavour::Win32),
            "No such file\n");
  EXPECT_EQ(platform::format_strerror("", "No such file", platform::Flavour::Os2),
            ": No such file");
}

TEST_F(LogTest, CaptureHoldsMessagesBack) {
  testing::internal::CaptureStdout();
  {
    LogCapture capture;
    uti_log(':', "held %d", 1);
    uti_perror("held error");
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_EQ(capture.messages[1].level, '-');
    EXPECT_EQ(capture.messages[1].text, "held error");
  }
  // The capture's destructor has put back the previous state, so this is written; the held
  // messages went with the capture.
  uti_log('+', "written");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "+ written\n");
  EXPECT_EQ(e2e::log_messages(e2e::read_file(dir_.file("TLY.LOG"))),
            (std::vector<std::string>{"+ written"}));
}

TEST(LogLineTest, TimeFieldsAsTwoDigitsOrWhateverTheyAre) {
  const struct {
    int day, month, hour, minute, second;
    const char* line;
  } cases[] = {
      {3, 1, 9, 5, 0, "+ 03 Jan 09:05:00 TLY  text"},
      {31, 12, 23, 59, 59, "+ 31 Dec 23:59:59 TLY  text"},
      {100, 13, -1, 7, 123, "+ 100 ??? -1:07:123 TLY  text"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(uti_log_line('+', c.day, c.month, c.hour, c.minute, c.second, "text"), c.line);
}
