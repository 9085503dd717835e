/*
 * Runs rdl_ignore_lines over one small log with different snapshots and with files that fail, and
 * rdl_trim_line on its own. A test writes its files through a UnitTestEnv, makes the call and
 * checks the result, last_line, the lines left in the stream or the messages reported. Reading the
 * rest of the stream is what shows where the search stopped.
 */
#include "logscan/snapshot.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "e2e_util.h"
#include "platform/errors.h"
#include "platform/text_reader.h"
#include "test_disks.h"
#include "unit_test_env.h"

namespace {

using e2e::crlf;

// The "second" line stands at indexes 3 and 5, so a search that stops at the first match can be
// told from one that goes on to the last. The unstamped lines at 0 and 2 leave last_line as it
// was.
const char* const kLog[] = {
    "banner line",
    "+ 14 Dec 19:41:00 BINK first",
    "  not stamped",
    "+ 14 Dec 19:42:00 BINK second",
    "+ 14 Dec 19:43:00 BINK third",
    "+ 14 Dec 19:42:00 BINK second",
    "+ 14 Dec 19:44:00 BINK fourth",
};

std::string log_text() {
  return crlf(std::vector<std::string>(std::begin(kLog), std::end(kLog)));
}

// Uses up the stream from its present position, so it can be called once per positioned stream.
std::vector<std::string> rest_of(platform::TextReader& stream) {
  std::vector<std::string> lines;
  std::string line;
  while (stream.read_line(line)) lines.push_back(line);
  return lines;
}

struct SnapshotCase {
  const char* name;
  const char* snapshot;  // nullptr: no snapshot file
  const char* last_line;
  // 0 means the whole log is still to be read, 7 that nothing is left. A stored "second" matches
  // kLog[3], so reading goes on at 4.
  size_t first_unread;  // index into kLog
};

// A blank has code 32 and is not trimmed, so a stored line that ends in one matches nothing and
// the log is read from its beginning. A stored line without a line end is ignored even though the
// log holds it.
TEST(IgnoreLines, PositionsBehindTheStoredLine) {
  const SnapshotCase cases[] = {
      {"no snapshot", nullptr, "", 0},
      {"empty snapshot", "", "", 0},
      {"stored line without line end", "+ 14 Dec 19:41:00 BINK first", "", 0},
      {"found in the middle", "+ 14 Dec 19:41:00 BINK first\r\n", "+ 14 Dec 19:41:00 BINK first",
       2},
      {"trimmed on both sides", "+ 14 Dec 19:41:00 BINK first\t\r\nmore\r\n",
       "+ 14 Dec 19:41:00 BINK first", 2},
      {"first of two", "+ 14 Dec 19:42:00 BINK second\n", "+ 14 Dec 19:42:00 BINK second", 4},
      {"the last line", "+ 14 Dec 19:44:00 BINK fourth\r\n", "+ 14 Dec 19:44:00 BINK fourth", 7},
      {"trailing blank differs", "+ 14 Dec 19:41:00 BINK first \r\n", "", 0},
      {"not in the log", "+ 01 Jan 00:00:00 BINK gone\r\n", "", 0},
  };
  for (const SnapshotCase& c : cases) {
    SCOPED_TRACE(c.name);
    UnitTestEnv env;
    const std::string log = env.write("BINK.LOG", log_text());
    const std::string snapshot = env.path("BINK.SNP");
    if (c.snapshot != nullptr) env.write("BINK.SNP", c.snapshot);
    platform::TextReader stream;
    std::string last_line;
    ASSERT_EQ(rdl_ignore_lines(log, snapshot, stream, last_line), 1);
    EXPECT_EQ(last_line, c.last_line);
    EXPECT_EQ(rest_of(stream),
              std::vector<std::string>(std::begin(kLog) + c.first_unread, std::end(kLog)));
    // A missing snapshot is reported although the call succeeds; an empty one, or a stored line
    // that the log lacks, gives no message.
    if (c.snapshot == nullptr) {
      EXPECT_EQ(env.messages(),
                std::vector<std::string>{"- " + snapshot + ": No such file or directory"});
    } else {
      EXPECT_TRUE(env.messages().empty());
    }
  }
}

// "\r\n" is a closed line that trims to nothing, so it is searched for. The banner leaves
// last_line empty, which equals it at once: one line is used up and six remain.
TEST(IgnoreLines, EmptyStoredLineEndsBehindAFirstLineWithoutStamp) {
  UnitTestEnv env;
  const std::string log = env.write("BINK.LOG", log_text());
  const std::string snapshot = env.write("BINK.SNP", "\r\n");
  platform::TextReader stream;
  std::string last_line;
  ASSERT_EQ(rdl_ignore_lines(log, snapshot, stream, last_line), 1);
  EXPECT_EQ(last_line, "");
  EXPECT_EQ(rest_of(stream).size(), std::size(kLog) - 1);
}

// The log is opened before the snapshot is looked at, so the snapshot, missing as well, adds no
// second message.
TEST(IgnoreLines, MissingLogIsReported) {
  UnitTestEnv env;
  platform::TextReader stream;
  std::string last_line;
  EXPECT_EQ(rdl_ignore_lines(env.path("NONE.LOG"), env.path("NONE.SNP"), stream, last_line), 0);
  EXPECT_FALSE(stream.is_open());
  EXPECT_EQ(env.messages(),
            std::vector<std::string>{"- " + env.path("NONE.LOG") + ": No such file or directory"});
}

// Only a missing snapshot means that the log was never read: one that is
// there but cannot be opened or read stops the log, or it would be counted
// again from its beginning.
TEST(IgnoreLines, SnapshotThatCannotBeReadStopsTheLog) {
  const struct {
    const char* name;
    // 0 leaves that step working; the message must carry the number that is not 0.
    int open_error, read_error;
  } cases[] = {{"open fails", EIO, 0}, {"open denied", EACCES, 0}, {"read fails", 0, EIO}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnitTestEnv env;
    const std::string log = env.write("BINK.LOG", log_text());
    const std::string snapshot = env.write("BINK.SNP", "+ 14 Dec 19:43:00 BINK third\r\n");
    testdisk::BrokenFile broken(snapshot, c.open_error, c.read_error);
    platform::TextReader stream;
    std::string last_line;
    EXPECT_EQ(rdl_ignore_lines(log, snapshot, stream, last_line), 0);
    // The log was already open when the snapshot failed, so it must have been closed again.
    EXPECT_FALSE(stream.is_open());
    EXPECT_EQ(env.messages(),
              std::vector<std::string>{
                  "- " + snapshot + ": " +
                  platform::error_text(c.open_error != 0 ? c.open_error : c.read_error)});
  }
}

// A failed read ends the search just as the end of the log does; only the stream's ok() tells them
// apart and prevents a restart from the beginning.
TEST(IgnoreLines, LogThatCannotBeReadWhileSearchedStopsIt) {
  UnitTestEnv env;
  const std::string log = env.write("BINK.LOG", log_text());
  const std::string snapshot = env.write("BINK.SNP", "+ 14 Dec 19:43:00 BINK third\r\n");
  testdisk::BrokenFile broken(log, 0, EIO);
  platform::TextReader stream;
  std::string last_line;
  EXPECT_EQ(rdl_ignore_lines(log, snapshot, stream, last_line), 0);
  EXPECT_EQ(env.messages(),
            std::vector<std::string>{"- " + log + ": " + platform::error_text(EIO)});
}

TEST(IgnoreLines, TrimRemovesControlCharactersOnlyAtTheEnd) {
  std::string text = "\tA \x01\t\r\n";
  rdl_trim_line(text);
  EXPECT_EQ(text, "\tA ");
  // 0xe4 is negative where char is signed, and would be trimmed as below 32 without the cast to
  // unsigned char.
  std::string high = "A\xe4";
  rdl_trim_line(high);
  EXPECT_EQ(high, "A\xe4");
}

}  // namespace
