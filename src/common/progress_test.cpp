/*
 * Checks when the progress line is drawn, what it says and how it is erased, by comparing
 * everything written to standard error. The helper fixes the terminal answer and the clock, and
 * each test moves the clock by hand, so no test has to wait. Progress objects live inside the work
 * passed in, so the erasing done by their destructors is captured as well.
 */
#include "common/progress.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/console.h"

namespace {

// Runs `work` with standard error captured, the terminal answer forced and
// the clock fixed at 1000 (the work moves it on).
template <typename Work>
std::string shown(bool terminal, Work work) {
  platform::set_test_terminal(terminal);
  platform::set_test_clock(1000);
  testing::internal::CaptureStderr();
  work();
  const std::string text = testing::internal::GetCapturedStderr();
  platform::clear_test_clock();
  platform::clear_test_terminal();
  return text;
}

}  // namespace

TEST(ProgressTest, OneLineAfterTwoSecondsOnATerminal) {
  const std::string out = shown(true, [] {
    Progress progress("LOG", 400, "transfer(s)", "lines");
    progress.step(100, 1);
    platform::set_test_clock(1001);
    progress.step(150);  // one second: still quiet
    platform::set_test_clock(1002);
    progress.step(200, 1);  // shown
    progress.step(210);     // the same second: not shown again
    platform::set_test_clock(1004);
    uti_progress(400);
    uti_progress_found();
  });
  // Three steps in 2 seconds, then five in 4, both round down to 1 line/s. The last find comes
  // after the final drawing, so the count stays at 2. The 40 blanks match the length of the second
  // line.
  EXPECT_EQ(out,
            "\rLOG: 50% read, 2 transfer(s), 1 lines/s"
            "\rLOG: 100% read, 2 transfer(s), 1 lines/s"
            // The line goes when the work ends.
            "\r" +
                std::string(40, ' ') + "\r");
}

TEST(ProgressTest, NothingWithoutATerminal) {
  const std::string out = shown(false, [] {
    Progress progress("LOG", 10, "transfer(s)", "lines");
    for (int second = 0; second < 10; ++second) {
      // The clock runs to 1090, far beyond the quiet time, so the missing terminal alone keeps the
      // line away.
      platform::set_test_clock(1000 + 10 * second);
      progress.step(second, 1);
    }
    testing::internal::CaptureStdout();
    platform::console_line("a line");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a line\n");
  });
  EXPECT_EQ(out, "");
}

TEST(ProgressTest, ConsoleLineClearsTheLineAndInnerWorkTakesTheSteps) {
  std::string out = shown(true, [] {
    Progress outer("Catalogues", 0, "file(s)", "areas");
    {
      Progress inner("LOG", 0, "transfer(s)", "lines");
      platform::set_test_clock(1003);
      uti_progress(1, 5);  // goes to the inner work
      testing::internal::CaptureStdout();
      // Erases the 29 characters of the status line on standard error before it prints; the end of
      // the inner work then has nothing left to erase.
      platform::console_line("Found 5 possible download(s)");
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "Found 5 possible download(s)\n");
    }
    // The outer work is current again and counts its own finds: 7, not 12. One step in 3 seconds
    // gives 0 areas/s.
    uti_progress(1, 7);
  });
  EXPECT_EQ(out,
            "\rLOG: 5 transfer(s), 0 lines/s"
            "\r                             \r"
            "\rCatalogues: 7 file(s), 0 areas/s"
            "\r                                \r");
}
