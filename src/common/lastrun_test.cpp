/*
 * Exercises the timestamp file and the text copy on real files in a temporary directory. Failures
 * are checked by the return value and by the text that reaches TLY.LOG, and a fixed clock makes
 * the stored time exact.
 */
#include "common/lastrun.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "e2e_util.h"
#include "platform/clock.h"

namespace {

class LastrunTest : public ::testing::Test {
 protected:
  void SetUp() override { tly_reset_config(); }
  void TearDown() override { platform::clear_test_clock(); }
  // Declared before cwd_, which is built from its path and is destroyed first.
  e2e::TempDir dir_;
  e2e::ScopedCwd cwd_{dir_.path()};
};

}  // namespace

TEST_F(LastrunTest, ReadAndWrite) {
  platform::set_test_clock(1000000000);
  EXPECT_EQ(uti_read_lastrun("LASTRUN.DAT"), 1000000000);  // no file: now
  // An existing but empty file reads as 0, not as the present time.
  e2e::write_file(dir_.file("LASTRUN.DAT"), "");
  EXPECT_EQ(uti_read_lastrun("LASTRUN.DAT"), 0);
  e2e::write_file(dir_.file("LASTRUN.DAT"), "\x01\x02");
  EXPECT_EQ(uti_read_lastrun("LASTRUN.DAT"), 0x0201);

  e2e::write_file(dir_.file("LASTRUN.DAT"), "abcdefghij");
  EXPECT_EQ(uti_write_lastrun(".\\LASTRUN.DAT"), 1);
  // 1000000000 is 0x3B9ACA00, stored lowest byte first over "abcd". The length 10 is needed
  // because the text begins with a NUL, and the split literal keeps "ef" from being read as more
  // hex digits of \x3B.
  EXPECT_EQ(e2e::read_file(dir_.file("LASTRUN.DAT")), std::string("\x00\xCA\x9A\x3B"
                                                                  "efghij",
                                                                  10));
  EXPECT_EQ(uti_read_lastrun("lastrun.dat"), 1000000000);

  e2e::make_dirs(dir_.file("TAKEN"));  // a name taken by a directory fails, reported
  EXPECT_EQ(uti_write_lastrun("TAKEN"), 0);
  EXPECT_NE(e2e::read_file(dir_.file("TLY.LOG")).find("TAKEN: "), std::string::npos);
  // A time that cannot be read is no first run: reported, and every
  // catalogue counts as changed.
  EXPECT_EQ(uti_read_lastrun("TAKEN"), 0);
  EXPECT_NE(e2e::read_file(dir_.file("TLY.LOG")).find("TAKEN cannot be read"), std::string::npos);
}

TEST_F(LastrunTest, CopyReplacesTheTarget) {
  e2e::write_file(dir_.file("A.TXT"), "one\r\ntwo\r\nthree\r\n");
  e2e::write_file(dir_.file("B.TXT"), "a longer old content\r\nx\r\ny\r\nz\r\n");
  EXPECT_EQ(uti_copy_file("A.TXT", "B.TXT"), 1);
  EXPECT_EQ(e2e::read_file(dir_.file("B.TXT")), "one\r\ntwo\r\nthree\r\n");

  // The source is opened before the replacement of the target begins, so a missing source leaves
  // B.TXT as the first copy made it.
  EXPECT_EQ(uti_copy_file("MISSING.TXT", "B.TXT"), 0);
  EXPECT_EQ(e2e::read_file(dir_.file("B.TXT")), "one\r\ntwo\r\nthree\r\n");
  e2e::make_dirs(dir_.file("DIR.TXT"));
  EXPECT_EQ(uti_copy_file("A.TXT", "DIR.TXT"), 0);
  std::string log = e2e::read_file(dir_.file("TLY.LOG"));
  EXPECT_NE(log.find("MISSING.TXT: No such file or directory"), std::string::npos);
  EXPECT_NE(log.find("DIR.TXT: "), std::string::npos);
}
