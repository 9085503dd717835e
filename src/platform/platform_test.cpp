/*
 * Exercises the host layer on real files of a POSIX host: path mapping, line reading, checksums,
 * file replacement, error texts and the clock. The file tests share a fixture that moves the
 * process into a temporary directory, so relative DOS paths land there. Most of them lay out files
 * with the e2e helpers, act through the platform calls, often under a DOS spelling in another
 * case, and then look at the host again for bytes, names and modes. Several change state of the
 * whole process (working directory, TLY_DRIVE_ variables, TZ, file mode mask, test clock) and put
 * it back at their end. The host's file system must tell names apart by case.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"
#include "platform/binary_file.h"
#include "platform/checksum.h"
#include "platform/clock.h"
#include "platform/command.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "platform/files.h"
#include "platform/flavour.h"
#include "platform/paths.h"
#include "platform/startup.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "test_disks.h"

namespace {

namespace fs = std::filesystem;

// Sorted because a directory iterator gives no fixed order. The order is by bytes, so capitals
// come first: `New.Txt` stands before `files.bbs`, and expected lists must be written that way.
// Names that begin with a dot are listed too, which is how a forgotten `.tly-new-` file makes a
// test fail.
std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The mask drops the file type bits that st_mode also carries, so the result compares directly
// with a value such as 0640. stat() follows links, so for a link this is the mode of the file
// behind it.
mode_t mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(0, stat(path.c_str(), &st)) << path;
  return st.st_mode & 07777;
}

// A temporary directory that is also the working directory while the test runs.
class InTempDir : public ::testing::Test {
 protected:
  // The old directory is noted before the change, as TearDown() needs it to get back.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // Runs before the members are destroyed, so the process has left the temporary directory by the
  // time dir_ goes.
  void TearDown() override { fs::current_path(old_cwd_); }
  std::string at(const std::string& relative) const { return dir_.file(relative); }

  e2e::TempDir dir_;
  fs::path old_cwd_;
};

// ---------------------------------------------------------------- paths

using HostPathTest = InTempDir;

TEST_F(HostPathTest, MapsSeparatorsDrivesAndCase) {
  e2e::write_file(at("sub/files.bbs"), "x");
  e2e::write_file(at("sub/Deep/X.txt"), "x");
  e2e::write_file(at("case/ABC.TXT"), "1");
  e2e::write_file(at("case/Abc.txt"), "2");
  // Three names that differ only in case. In byte order ABC.TXT comes before Abc.txt and abc.txt,
  // so the spelling `aBC.txt`, which matches none of them exactly, must give ABC.TXT.
  e2e::write_file(at("case/abc.txt"), "3");
  // Folders whose names differ only in case: the path goes where the rest of
  // it exists.
  e2e::write_file(at("twin/Spool/in/a.zip"), "a");
  e2e::write_file(at("twin/spool/file/uncheck/bar.zip"), "b");
  // SPOOL/file holds x.zip but not y.zip. A lookup of `twin/SPOOL/FILE/Y.ZIP` therefore starts in
  // the folder spelled exactly so, finds no file there, and has to go on to the twin spool/file.
  // With X.ZIP it stays in SPOOL.
  e2e::write_file(at("twin/SPOOL/file/x.zip"), "x");
  e2e::write_file(at("twin/spool/file/y.zip"), "y");
  // Q stands for a mapped drive and R for an unmapped one, which falls back to the root. R is
  // unset explicitly so that a value from the caller's environment can't change the result.
  setenv("TLY_DRIVE_Q", dir_.path().c_str(), 1);
  unsetenv("TLY_DRIVE_R");

  struct Case {
    std::string dos;
    std::string host;
  };
  // A relative path stays relative and loses its leading `.\`, while a closing separator is kept,
  // as in `q:sub\`. The order of the rows counts: the second `Q:/twin/SPOOL/FILE/Y.ZIP` finds what
  // the first one left in the cache, and the X.ZIP row behind it checks that this doesn't send
  // another file of the same path to the wrong twin.
  const Case cases[] = {
      {".\\Sub\\FILES.BBS", "sub/files.bbs"},
      {"SUB/deep\\x.TXT", "sub/Deep/X.txt"},
      {"case\\abc.txt", "case/abc.txt"},  // the exact name wins
      {"case\\aBC.txt", "case/ABC.TXT"},  // else the first in byte order
      {"SUB\\NEW\\New.Txt", "sub/NEW/New.Txt"},
      {"Q:\\SUB\\FILES.BBS", dir_.path() + "/sub/files.bbs"},
      {"q:sub\\", dir_.path() + "/sub/"},
      {"R:\\NOWHERE\\A.B", "/NOWHERE/A.B"},
      {dir_.path() + "/SUB/FILES.BBS", dir_.path() + "/sub/files.bbs"},
      {"TWIN\\SPOOL\\FILE\\UNCHECK\\BAR.ZIP", "twin/spool/file/uncheck/bar.zip"},
      {"TWIN\\SPOOL\\FILE\\UNCHECK\\", "twin/spool/file/uncheck/"},
      {"TWIN\\SPOOL\\IN\\A.ZIP", "twin/Spool/in/a.zip"},
      {"twin/SPOOL/FILE/X.ZIP", "twin/SPOOL/file/x.zip"},  // exact spelling first
      {"twin/Spool/file/uncheck/new.zip", "twin/spool/file/uncheck/new.zip"},
      {"TWIN\\SPOOL\\NONE\\N.ZIP", "twin/SPOOL/NONE/N.ZIP"},
      {"twin/SPOOL/FILE/Y.ZIP", "twin/spool/file/y.zip"},  // the file only in a twin
      {"Q:/twin/SPOOL/FILE/Y.ZIP", dir_.path() + "/twin/spool/file/y.zip"},
      {"Q:/twin/SPOOL/FILE/Y.ZIP", dir_.path() + "/twin/spool/file/y.zip"},  // cached folder
      {"Q:/twin/SPOOL/FILE/X.ZIP", dir_.path() + "/twin/SPOOL/file/x.zip"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.host, platform::host_path(c.dos)) << c.dos;
  unsetenv("TLY_DRIVE_Q");
}

TEST_F(HostPathTest, SeesFilesMadeAfterTheListingWasCached) {
  // A folder unchanged for long, and one changed just now (whose listing may
  // share its time stamp with a later change).
  e2e::write_file(at("old/a.zip"), "a");
  // Access and modification time, in this order, both an hour back. They are set after a.zip is
  // written, since making a file in a folder renews the folder's own time stamp.
  const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, at("old").c_str(), hour_ago, 0));
  e2e::write_file(at("young/a.zip"), "a");

  for (const std::string dir : {"old", "young"}) {
    const std::string upper = dir == "old" ? "OLD" : "YOUNG";
    // Nothing matches yet, so the name comes back as written. The same question two lines on must
    // give the lower-case name, which fails if the listing taken here is still believed.
    EXPECT_EQ(dir + "/NEW.ZIP", platform::host_path(upper + "\\NEW.ZIP"));  // caches the listing
    e2e::write_file(at(dir + "/new.zip"), "n");                             // by another program
    EXPECT_EQ(dir + "/new.zip", platform::host_path(upper + "\\NEW.ZIP"));
    // A `.` component drops out of the result and must not lead to a separate, older view of the
    // folder.
    EXPECT_EQ(dir + "/new.zip", platform::host_path(upper + "\\.\\NEW.ZIP"));

    // Changes made through this layer.
    ASSERT_TRUE(platform::file_rename(upper + "\\NEW.ZIP", upper + "\\Moved.Zip"));
    // The new name matched nothing and was therefore made as written, `Moved.Zip`. Finding it
    // under another case shows that the rename reached the cached listing.
    EXPECT_EQ(dir + "/Moved.Zip", platform::host_path(upper + "\\MOVED.ZIP"));
    ASSERT_TRUE(platform::file_unlink(dir + "\\moved.zip"));
    EXPECT_FALSE(e2e::exists(at(dir + "/Moved.Zip")));
    // With the file gone the spelling asked for comes back unchanged; `Moved.Zip` here would mean
    // that the deleted entry is still listed.
    EXPECT_EQ(dir + "/MOVED.ZIP", platform::host_path(upper + "\\MOVED.ZIP"));
    // The replacement makes its file by renaming a temporary one, a further way in which a name
    // enters a folder without a plain create.
    ASSERT_TRUE(platform::replace_file(upper + "\\Late.Txt", "x"));
    EXPECT_EQ(dir + "/Late.Txt", platform::host_path(upper + "\\LATE.TXT"));
  }

  // A rooted path whose directory was resolved before and is gone now.
  setenv("TLY_DRIVE_Q", dir_.path().c_str(), 1);
  EXPECT_EQ(dir_.path() + "/old/a.zip", platform::host_path("Q:\\OLD\\A.ZIP"));
  // OLD was resolved to `old` just before. Now `old` is gone and an empty folder OLD takes its
  // place, so the remembered directory must be dropped, and A.ZIP, which the new folder lacks, is
  // kept as written.
  fs::rename(at("old"), at("Older"));
  e2e::make_dirs(at("OLD"));
  EXPECT_EQ(dir_.path() + "/OLD/A.ZIP", platform::host_path("Q:\\OLD\\A.ZIP"));
  unsetenv("TLY_DRIVE_Q");
}

TEST_F(HostPathTest, FileOperationsGoThroughTheMapping) {
  e2e::write_file(at("sub/files.bbs"), "line\r\n");
  platform::TextReader reader;
  ASSERT_TRUE(reader.open(".\\Sub\\FILES.BBS"));
  std::string line;
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ("line", line);

  platform::TextWriter writer;
  ASSERT_TRUE(writer.open("SUB\\New.Txt", platform::TextWriter::Mode::kTruncate));
  EXPECT_TRUE(writer.close());
  // The new file keeps the case it was asked for, while its folder was found as `sub` and not made
  // a second time as SUB.
  EXPECT_EQ((std::vector<std::string>{"New.Txt", "files.bbs"}), entries_of(at("sub")));

  platform::FileStatus status;
  ASSERT_TRUE(platform::file_stat("SUB\\FILES.BBS", &status));
  // Four letters and the CR LF: the size counts bytes on disk, line end included.
  EXPECT_EQ(6, status.size);
  EXPECT_FALSE(status.is_directory);
  ASSERT_TRUE(platform::file_stat("SUB", &status));
  EXPECT_TRUE(status.is_directory);
  EXPECT_TRUE(platform::file_exists("sub\\NEW.TXT"));
  EXPECT_FALSE(platform::file_exists("sub\\MISSING.TXT"));
  // file_exists() leaves the reason for its false answer in the error number, so a caller can tell
  // a missing file from one that can't be examined.
  EXPECT_EQ(ENOENT, platform::last_error());
}

TEST_F(HostPathTest, CommandsMayChangeAnything) {
  e2e::make_dirs(at("sub"));
  setenv("TLY_DRIVE_Q", dir_.path().c_str(), 1);
  EXPECT_EQ(dir_.path() + "/sub/A.TXT", platform::host_path("Q:\\SUB\\A.TXT"));
  // The shell inherits the working directory, so SUB appears beside the `sub` that the lookup
  // above resolved and remembered. The exit code 3 checks that the status comes through from the
  // command itself.
  const int status = platform::run_command("mkdir SUB && exit 3");
  ASSERT_TRUE(WIFEXITED(status));
  // run_command() returns the raw wait status, so it has to be taken apart with the wait macros;
  // comparing it with 3 directly would fail.
  EXPECT_EQ(3, WEXITSTATUS(status));
  // SUB now exists as written and wins over `sub`. The old answer would mean that the cache
  // outlived the command.
  EXPECT_EQ(dir_.path() + "/SUB/A.TXT", platform::host_path("Q:\\SUB\\A.TXT"));
  unsetenv("TLY_DRIVE_Q");
}

TEST(PlatformConsole, WritesWholeLinesWithLineFeed) {
  testing::internal::CaptureStdout();
  platform::console_line("+ Found 3 fileareas");
  // An empty line still gets its line feed, hence the two at the end of the expected text.
  platform::console_line("");
  EXPECT_EQ("+ Found 3 fileareas\n\n", testing::internal::GetCapturedStdout());
}

// ---------------------------------------------------------------- _splitpath

TEST(PlatformSplitPath, FollowsTheRuntimeRule) {
  struct Case {
    const char* path;
    const char *drive, *dir, *fname, *ext;
  };
  // The rows cover the edges of the rule: a dot inside a folder name starts no extension
  // (`\DIR.X\NAME`), a name that begins with its only dot is all extension (`.\.hidden`), and a
  // colon in second place makes a drive even behind a separator (`/:A.B`).
  const Case cases[] = {
      {"C:\\FILES\\UTIL\\ALLFILES.ZIP", "C:", "\\FILES\\UTIL\\", "ALLFILES", ".ZIP"},
      {"C:/files/a.b.c", "C:", "/files/", "a.b", ".c"},
      {"D:\\AREA\\", "D:", "\\AREA\\", "", ""},
      {"\\DIR.X\\NAME", "", "\\DIR.X\\", "NAME", ""},
      {"FILES.BBS", "", "", "FILES", ".BBS"},
      {"C:NAME.TXT", "C:", "", "NAME", ".TXT"},
      {"a/b\\c", "", "a/b\\", "c", ""},
      {".\\.hidden", "", ".\\", "", ".hidden"},
      {"", "", "", "", ""},
      {"/:A.B", "/:", "", "A", ".B"},
  };
  for (const Case& c : cases) {
    const platform::SplitPath parts = platform::_splitpath(c.path);
    EXPECT_EQ(c.drive, parts.drive) << c.path;
    EXPECT_EQ(c.dir, parts.dir) << c.path;
    EXPECT_EQ(c.fname, parts.fname) << c.path;
    EXPECT_EQ(c.ext, parts.ext) << c.path;
    const size_t name_start = platform::file_name_start(c.path);
    // Ties the two functions together: the text before the name must be drive + dir. For
    // `C:\FILES\UTIL\ALLFILES.ZIP` the name starts at 14, behind the 2 characters of the drive and
    // the 12 of the folder.
    EXPECT_EQ(std::string(c.path).substr(0, name_start), parts.drive + parts.dir) << c.path;
  }
}

// ---------------------------------------------------------------- text files

std::vector<std::string> read_all(const std::string& path, bool* last_had_line_end) {
  platform::TextReader reader;
  EXPECT_TRUE(reader.open(path));
  std::vector<std::string> lines;
  std::string line;
  bool had_line_end = false;
  while (reader.read_line(line, &had_line_end)) {
    // The flag is handed on inside the loop, so the caller ends up with that of the last line read
    // and not with whatever the failing call at the end leaves. For an empty file the caller's own
    // value stays.
    lines.push_back(line);
    *last_had_line_end = had_line_end;
  }
  return lines;
}

using PlatformTextFileTest = InTempDir;

TEST_F(PlatformTextFileTest, ReadsLinesWithoutTheirEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    bool last_had_line_end;
  };
  // Only a byte 26 in the very last place is dropped. In `a\x1a\r\nb\x1a\x1a` the first is inside
  // the text and stays, and of the two at the end one stays, giving `a\x1a` and `b\x1a`. Behind a
  // closed line, as in `a\r\n\x1a`, the mark adds no empty line. The row with a zero byte gives
  // its length, as the text would otherwise be cut there.
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b"}, true},
      {"a\nb\n", {"a", "b"}, true},
      {"a\r\nb", {"a", "b"}, false},
      {"a\rb\r\n", {"a\rb"}, true},
      {"a\r\r\n", {"a\r"}, true},
      {"a\r", {"a\r"}, false},
      {"\r\n\n", {"", ""}, true},
      {"a\r\n\x1a", {"a"}, true},
      {"a\x1a", {"a"}, false},
      {"a\x1a\r\nb\x1a\x1a", {"a\x1a", "b\x1a"}, false},
      {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}, true},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    e2e::write_file(at("t.txt"), c.bytes);
    bool last_had_line_end = false;
    EXPECT_EQ(c.lines, read_all("T.TXT", &last_had_line_end)) << testing::PrintToString(c.bytes);
    EXPECT_EQ(c.last_had_line_end, last_had_line_end) << testing::PrintToString(c.bytes);
  }
}

TEST_F(PlatformTextFileTest, ReadsLongLinesWholeAcrossBlocks) {
  const std::string long_line(100000, 'x');
  // The file ends in a line without a line end, so the reader must also hand over what is left
  // when the data run out.
  e2e::write_file(at("long.txt"), "a\r\n" + long_line + "\r\n" + long_line + "\r" + "\nz");
  platform::TextReader reader;
  ASSERT_TRUE(reader.open("long.txt"));
  std::string line;
  std::vector<size_t> sizes;
  while (reader.read_line(line)) sizes.push_back(line.size());
  EXPECT_EQ((std::vector<size_t>{1, 100000, 100000, 1}), sizes);
  // Line ends count as consumed: 3 bytes for the first line, 100,002 for each long one and 1 for
  // the last, together 200,008, the whole file.
  EXPECT_EQ(static_cast<int64_t>(3 + 2 * 100002 + 1), reader.position());

  // The reader has met the end of the file by now; rewinding must undo that state as well as the
  // position.
  ASSERT_TRUE(reader.rewind());
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ("a", line);
}

// Lines that compress badly, so that the compressed file spans many blocks.
std::vector<std::string> noisy_lines(int count, unsigned seed) {
  // mt19937 gives the same sequence for the same seed on every host, so the lines, and with them
  // the block boundaries the test crosses, don't vary between runs.
  std::mt19937 random(seed);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line = "+ 14 Dec 19:41:00 line " + std::to_string(i) + " ";
    for (int c = 0; c < 30; ++c) line += static_cast<char>('a' + random() % 26);
    lines.push_back(line);
  }
  return lines;
}

// A log that logrotate compressed is read as the text it holds: every
// member, as far as its data are whole; a damage ends the text where it
// begins and is told, and is no read error.
TEST_F(PlatformTextFileTest, ReadsCompressedLogsExpandedUpToADamage) {
  const std::vector<std::string> first = noisy_lines(20000, 1), second = noisy_lines(50, 2);
  const std::string packed = e2e::gzip(e2e::crlf(first));
  // Guards the premise of the test. Thirty random letters carry about 141 bits, some 17 bytes a
  // line that no packer can save, so 20,000 lines stay well above the 196,608 bytes asked for
  // here.
  ASSERT_GT(packed.size(), 3 * 65536u);
  std::string bad_check = packed;
  // A gzip member ends with four bytes of CRC and four of length, so the sixth byte from the end
  // is the third of the CRC. The data before it are untouched, which is why that case still
  // expects every line.
  bad_check[bad_check.size() - 6] ^= 0x55;  // the data's CRC in the trailer
  std::string bad_header = packed;
  // The flags are the fourth byte of the header, so the damage is reported after 4 bytes and no
  // line is read.
  bad_header[3] = static_cast<char>(0xe0);  // reserved flags
  std::vector<std::string> both = first;
  both.insert(both.end(), second.begin(), second.end());
  const struct {
    const char* name;
    std::string bytes;
    bool expanded;
    const std::vector<std::string>* lines;  // what is read, or its beginning
    bool whole;                              // all of `lines`
    const char* damage;                      // the beginning of damage()
  } cases[] = {
      {"plain", e2e::crlf(first), false, &first, true, ""},
      {"compressed", packed, true, &first, true, ""},
      {"two members", packed + e2e::gzip(e2e::crlf(second)), true, &both, true, ""},
      {"zero bytes behind", packed + std::string(512, '\0'), true, &first, true, ""},
      {"cut short", packed.substr(0, packed.size() / 2), true, &first, false,
       "the compressed data ends early, after "},
      {"other bytes behind", packed + "not gzip", true, &first, true,
       "the compressed data is damaged (incorrect header check) after "},
      {"check differs", bad_check, true, &first, true,
       "the compressed data is damaged (incorrect data check) after "},
      {"damaged header", bad_header, true, &first, false,
       "the compressed data is damaged (unknown header flags set) after 4 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same .gz name, the plain text too. Whether the reader expands is thus
    // decided by the content, not by the name.
    e2e::write_file(at("max.log.2.gz"), c.bytes);
    platform::TextReader reader;
    ASSERT_TRUE(reader.open_expanding("MAX.LOG.2.GZ"));
    std::vector<std::string> lines;
    std::string line;
    bool had_line_end = true;
    // Text that is cut off usually ends within a line. Such a piece is left out, as it would not
    // equal the line it began as.
    while (reader.read_line(line, &had_line_end))
      if (had_line_end) lines.push_back(line);
    // Damage in the data is reported apart from read errors: the reader stays ok() and just comes
    // to its end.
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.expanded(), c.expanded);
    EXPECT_EQ(reader.damage().substr(0, std::strlen(c.damage)), c.damage) << reader.damage();
    // Needed beside the comparison above, which an empty expected text passes whatever damage()
    // says.
    EXPECT_EQ(reader.damage().empty(), *c.damage == '\0');
    if (c.whole) {
      EXPECT_EQ(lines.size(), c.lines->size());
    } else {
      EXPECT_LT(lines.size(), c.lines->size());
    }
    // Must stop the test when it fails: std::equal below takes as many lines from the expected
    // list as were read and would run past its end.
    ASSERT_LE(lines.size(), c.lines->size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), c.lines->begin()));
  }

  // Back to the beginning, and a read error, which is one.
  e2e::write_file(at("max.log.2.gz"), packed);
  platform::TextReader reader;
  ASSERT_TRUE(reader.open_expanding("max.log.2.gz"));
  std::string line;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(reader.read_line(line));
  // Going back within a compressed file means expanding it anew from its first byte; a reader that
  // only moved the file position would go on with the state of the old stream.
  ASSERT_TRUE(reader.rewind());
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, first[0]);
  reader.close();
  testdisk::BrokenFile broken(at("max.log.2.gz"), 0, EIO);
  ASSERT_TRUE(reader.open_expanding(at("max.log.2.gz")));
  // The failure shows at the first read, not at the open. Unlike damage it clears ok() and leaves
  // damage() empty, so a caller can tell a failing disk from a bad archive.
  EXPECT_FALSE(reader.read_line(line));
  EXPECT_FALSE(reader.ok());
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_TRUE(reader.damage().empty());
}

TEST_F(PlatformTextFileTest, OpenFailureLeavesTheErrorNumber) {
  platform::TextReader reader;
  EXPECT_FALSE(reader.open("NO\\SUCH.TXT"));
  EXPECT_EQ(ENOENT, platform::last_error());
  EXPECT_FALSE(reader.is_open());
}

TEST_F(PlatformTextFileTest, WritesLinesWithCrLfAndAppends) {
  platform::TextWriter writer;
  ASSERT_TRUE(writer.open("OUT.TXT", platform::TextWriter::Mode::kTruncate));
  EXPECT_TRUE(writer.write_line("one"));
  // write() adds no line end and leaves a lone line feed as it is, unlike write_line().
  EXPECT_TRUE(writer.write("raw\n"));
  EXPECT_TRUE(writer.write_line(""));
  EXPECT_TRUE(writer.close());
  EXPECT_EQ("one\r\nraw\n\r\n", e2e::read_file(at("OUT.TXT")));

  // The same writer is used again after its close. The name in another case must reach OUT.TXT;
  // were it taken literally, a second file would appear and the check below would still find the
  // old content.
  ASSERT_TRUE(writer.open("out.txt", platform::TextWriter::Mode::kAppend));
  EXPECT_TRUE(writer.write_line("two"));
  EXPECT_TRUE(writer.close());
  EXPECT_EQ("one\r\nraw\n\r\ntwo\r\n", e2e::read_file(at("OUT.TXT")));

  // Appending makes a missing file but not the folders on the way to it.
  EXPECT_FALSE(writer.open("NO\\SUCH\\DIR.TXT", platform::TextWriter::Mode::kAppend));
  EXPECT_EQ(ENOENT, platform::last_error());
}

// ---------------------------------------------------------------- FileReplacer

using FileReplacerTest = InTempDir;

TEST(PlatformChecksum, SameForAnySplitAndChangedByAnyByte) {
  std::string content;
  // 300 bytes are 37 words of eight and 4 bytes over, so the sum also has to cover an unfinished
  // word. As 7 and 256 share no factor, the values run through all 256 bytes before they repeat.
  for (int i = 0; i < 300; ++i) content += static_cast<char>(i * 7);
  // Feeds the bytes in pieces of the given size, the last one perhaps shorter; a size of 0 would
  // never get to the end.
  auto sum_of = [](std::string_view bytes, size_t piece) {
    platform::Checksum checksum;
    for (size_t at = 0; at < bytes.size(); at += piece) checksum.add(bytes.substr(at, piece));
    return checksum.value();
  };
  const uint64_t whole = sum_of(content, content.size());
  // Pieces of 1, 3 and 13 bytes leave words unfinished between calls, while 8 and 64 end on word
  // boundaries.
  for (const size_t piece : {1, 3, 8, 13, 64}) EXPECT_EQ(sum_of(content, piece), whole) << piece;
  // The first and last byte of the first word, the first of the second, one in the middle, and the
  // last byte, which lies in the unfinished word.
  for (const size_t at : {0, 7, 8, 150, 299}) {
    std::string changed = content;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_NE(sum_of(changed, 5), whole) << at;
  }
  // Zero bytes at the end, as a file system that lost data may show them.
  EXPECT_NE(sum_of(content + std::string(1, '\0'), 8), whole);
  EXPECT_NE(sum_of(content + std::string(8, '\0'), 8), whole);
  // 296 bytes fill 37 words exactly. One zero byte more leaves an unfinished word whose value is
  // 0, the same as with no byte at all, so the number of bytes left over has to enter the sum too.
  const std::string short_tail = content.substr(0, 296);
  EXPECT_NE(sum_of(short_tail, 8), sum_of(short_tail + std::string(1, '\0'), 8));
}

TEST_F(FileReplacerTest, CommitReplacesAndKeepsPermissions) {
  e2e::write_file(at("area/files.bbs"), "old\r\n");
  // 0640 differs from the 0644 a new file gets under the common mask, so the mode checked after
  // the commit must have come from the old file.
  chmod(at("area/files.bbs").c_str(), 0640);
  platform::FileReplacer replacer;
  ASSERT_TRUE(replacer.begin("AREA\\FILES.BBS"));
  EXPECT_TRUE(replacer.write_line("new"));
  EXPECT_TRUE(replacer.write("tail"));
  EXPECT_EQ("old\r\n", e2e::read_file(at("area/files.bbs")));  // untouched until commit
  ASSERT_TRUE(replacer.commit());
  EXPECT_EQ("new\r\ntail", e2e::read_file(at("area/files.bbs")));
  EXPECT_EQ(0640u, mode_of(at("area/files.bbs")));
  EXPECT_EQ((std::vector<std::string>{"files.bbs"}), entries_of(at("area")));
}

TEST_F(FileReplacerTest, ReplacesTheFileBehindALink) {
  e2e::write_file(at("real/files.bbs"), "old\r\n");
  e2e::make_dirs(at("area"));
  fs::create_symlink(at("real/files.bbs"), at("area/files.bbs"));
  ASSERT_TRUE(platform::replace_file("AREA\\FILES.BBS", "new\r\n"));
  // Renaming the temporary file over the link would have turned it into a plain file and left the
  // content behind it old.
  EXPECT_TRUE(fs::is_symlink(at("area/files.bbs")));
  EXPECT_EQ("new\r\n", e2e::read_file(at("real/files.bbs")));
  EXPECT_EQ((std::vector<std::string>{"files.bbs"}), entries_of(at("real")));
}

TEST_F(FileReplacerTest, NewFileGetsTheUsualPermissions) {
  // The expected 0644 is 0666 without the bits of 022, so the mask is fixed here rather than taken
  // from whoever runs the test.
  const mode_t old_mask = umask(022);
  ASSERT_TRUE(platform::replace_file("Fresh.Dat", "x"));
  umask(old_mask);
  EXPECT_EQ("x", e2e::read_file(at("Fresh.Dat")));
  EXPECT_EQ(0644u, mode_of(at("Fresh.Dat")));
}

TEST_F(FileReplacerTest, AbortOrDestructionLeavesTheOldFile) {
  e2e::write_file(at("files.bbs"), "old\r\n");
  {
    // Leaving the block destroys a replacer that was begun but never committed, which must act as
    // abort() does in the next block.
    platform::FileReplacer replacer;
    ASSERT_TRUE(replacer.begin("FILES.BBS"));
    replacer.write_line("half");
  }
  {
    platform::FileReplacer replacer;
    ASSERT_TRUE(replacer.begin("FILES.BBS"));
    replacer.write_line("half");
    replacer.abort();
    // After abort() there is nothing left to put in place, so a commit has to fail instead of
    // reporting success.
    EXPECT_FALSE(replacer.commit());
  }
  EXPECT_EQ("old\r\n", e2e::read_file(at("files.bbs")));
  EXPECT_EQ((std::vector<std::string>{"files.bbs"}), entries_of(dir_.path()));
}

TEST_F(FileReplacerTest, DirectoryInTheWayFailsCleanly) {
  e2e::make_dirs(at("area/files.bbs"));
  EXPECT_FALSE(platform::replace_file("AREA\\FILES.BBS", "new\r\n"));
  EXPECT_EQ(EISDIR, platform::last_error());
  EXPECT_EQ((std::vector<std::string>{"files.bbs"}), entries_of(at("area")));

  // The directory appears only after the content was written.
  platform::FileReplacer replacer;
  ASSERT_TRUE(replacer.begin("AREA\\LATE.BBS"));
  replacer.write_line("new");
  e2e::make_dirs(at("area/LATE.BBS"));
  EXPECT_FALSE(replacer.commit());
  // Which error a rename onto a directory gives is left to the host, so any number but 0 will do.
  EXPECT_NE(0, platform::last_error());
  EXPECT_EQ((std::vector<std::string>{"LATE.BBS", "files.bbs"}), entries_of(at("area")));
}

// A backup that is the catalogue as it stands becomes a hard link of the
// catalogue's file instead of a copy: the catalogue's replacement then
// leaves the old file to the backup. A file that no longer holds as much as
// was read, or the file itself as the target, is refused, and the content
// is then written as usual.
TEST_F(FileReplacerTest, CopyOfAFileAsItStandsIsASecondNameOfIt) {
  const std::string old_text = "A.ZIP [01] one\r\n";
  e2e::write_file(at("area/files.bbs"), old_text);
  struct stat catalogue {};
  // Taken before the catalogue is replaced: the inode is compared with the backup's at the end,
  // which tells a second name from a copy with equal bytes.
  ASSERT_EQ(0, stat(at("area/files.bbs").c_str(), &catalogue));
  platform::FileReplacer backup;
  ASSERT_TRUE(backup.begin("AREA\\FILESFILES.SAV"));
  ASSERT_TRUE(backup.become_copy_of("AREA\\FILES.BBS", old_text));
  platform::FileReplacer::Prepared prepared;
  ASSERT_TRUE(backup.prepare(&prepared));
  // Although no byte went through write(), the prepared record must carry the length and sum of
  // the content, just as for a file written out.
  platform::Checksum sum;
  sum.add(old_text);
  EXPECT_EQ(static_cast<int64_t>(old_text.size()), prepared.length);
  EXPECT_EQ(sum.value(), prepared.checksum);
  ASSERT_TRUE(platform::move_prepared_file(prepared.temp, prepared.target));
  // The catalogue is replaced by renaming a new file over it. Writing into it in place would
  // change the backup as well, since both names stand for one file at this point.
  ASSERT_TRUE(platform::replace_file("AREA\\FILES.BBS", "A.ZIP [102] one\r\n"));
  EXPECT_EQ("A.ZIP [102] one\r\n", e2e::read_file(at("area/files.bbs")));
  EXPECT_EQ(old_text, e2e::read_file(at("area/FILESFILES.SAV")));
  struct stat saved {};
  ASSERT_EQ(0, stat(at("area/FILESFILES.SAV").c_str(), &saved));
  EXPECT_EQ(catalogue.st_ino, saved.st_ino);
  EXPECT_EQ((std::vector<std::string>{"FILESFILES.SAV", "files.bbs"}), entries_of(at("area")));

  // Changed since it was read (it holds more now): written as usual.
  platform::FileReplacer changed;
  ASSERT_TRUE(changed.begin("AREA\\FILESFILES.SAV"));
  // The catalogue now holds 17 bytes where the given content has 16. After the refusal the
  // replacer is still begun and empty, so the ordinary write and commit below go on with it.
  EXPECT_FALSE(changed.become_copy_of("AREA\\FILES.BBS", old_text));
  ASSERT_TRUE(changed.write(old_text));
  ASSERT_TRUE(changed.commit());
  EXPECT_EQ(old_text, e2e::read_file(at("area/FILESFILES.SAV")));
  EXPECT_EQ("A.ZIP [102] one\r\n", e2e::read_file(at("area/files.bbs")));

  // The file as its own copy, and a copy begun after a write.
  platform::FileReplacer itself;
  ASSERT_TRUE(itself.begin("AREA\\FILES.BBS"));
  // The content matches here, so the refusal is due to source and target being one file.
  EXPECT_FALSE(itself.become_copy_of("AREA\\FILES.BBS", "A.ZIP [102] one\r\n"));
  itself.abort();
  platform::FileReplacer written;
  ASSERT_TRUE(written.begin("AREA\\OTHER.SAV"));
  ASSERT_TRUE(written.write("x"));
  // Here too the content matches; what rules the link out is the byte already written.
  EXPECT_FALSE(written.become_copy_of("AREA\\FILES.BBS", "A.ZIP [102] one\r\n"));
  written.abort();
  EXPECT_EQ((std::vector<std::string>{"FILESFILES.SAV", "files.bbs"}), entries_of(at("area")));
}

// A batch as the jobs put it in place: a catalogue and its backup in each of
// many folders, flushed together, then moved side by side. Each move has
// its own result, and the folder listings follow the moves.
TEST_F(FileReplacerTest, BatchOfManyFoldersIsFlushedAndMovedEachWithItsOwnResult) {
  constexpr int kFolders = 12;
  std::vector<std::unique_ptr<platform::FileReplacer>> files;
  for (int n = 0; n < kFolders; ++n) {
    const std::string folder = "area" + std::to_string(n);
    e2e::write_file(at(folder + "/files.bbs"), "old\r\n");
    for (const std::string name : {"FILES.BBS", "FILESFILES.SAV"}) {
      files.push_back(std::make_unique<platform::FileReplacer>());
      ASSERT_TRUE(files.back()->begin("AREA" + std::to_string(n) + "\\" + name));
      ASSERT_TRUE(files.back()->write_line(name + " " + std::to_string(n)));
      // Gets the content out of the writer and on its way to disk before the common flush;
      // prepare() then comes last for every file.
      ASSERT_TRUE(files.back()->write_held());
    }
  }
  std::vector<platform::FileReplacer*> all;
  for (const auto& file : files) all.push_back(file.get());
  platform::FileReplacer::flush_side_by_side(all);
  std::vector<std::pair<std::string, std::string>> moves;
  for (const auto& file : files) {
    platform::FileReplacer::Prepared prepared;
    ASSERT_TRUE(file->prepare(&prepared));
    moves.emplace_back(prepared.temp, prepared.target);
  }
  // One temporary file is gone before its move.
  const size_t lost = 7;
  ASSERT_EQ(0, std::remove(moves[lost].first.c_str()));

  std::vector<int> errors;
  platform::move_prepared_files(moves, &errors);
  ASSERT_EQ(moves.size(), errors.size());
  // The lost file's error must stand at its own place in the list, with 0 for every other move,
  // those behind it included.
  for (size_t at = 0; at < moves.size(); ++at) EXPECT_EQ(at == lost ? ENOENT : 0, errors[at]) << at;
  for (int n = 0; n < kFolders; ++n) {
    const std::string folder = "area" + std::to_string(n);
    const bool backup_lost = static_cast<size_t>(2 * n + 1) == lost;
    const std::vector<std::string> expected =
        backup_lost ? std::vector<std::string>{"files.bbs"}
                    : std::vector<std::string>{"FILESFILES.SAV", "files.bbs"};
    EXPECT_EQ("FILES.BBS " + std::to_string(n) + "\r\n", e2e::read_file(at(folder + "/files.bbs")));
    EXPECT_EQ(expected, entries_of(at(folder)));
    // Asks through the layer, not the host, so that a folder listing remembered from before the
    // moves would show up as a wrong answer.
    EXPECT_EQ(!backup_lost, platform::file_exists("AREA" + std::to_string(n) + "\\FILESFILES.SAV"));
  }
}

// Files committed side by side that need not change together: one that
// cannot be put in place leaves the others in place, each with its result,
// and no temporary file stays behind.
TEST_F(FileReplacerTest, CommittedSideBySideEachStaysOrGoesOnItsOwn) {
  e2e::write_file(at("BESTDL.MEC"), "old list\r\n");
  const std::vector<std::string> names = {"BESTDL.MEC", "LATE.MEC", "BESTFULL.MEC"};
  std::vector<std::unique_ptr<platform::FileReplacer>> files;
  std::vector<platform::FileReplacer*> all;
  for (const std::string& name : names) {
    files.push_back(std::make_unique<platform::FileReplacer>());
    ASSERT_TRUE(files.back()->begin(name));
    ASSERT_TRUE(files.back()->write_line("new " + name));
    all.push_back(files.back().get());
  }
  // Made after every begin(), which would have refused a directory as its target; the failure thus
  // falls into the moving, with the other files on either side of it.
  e2e::make_dirs(at("LATE.MEC"));  // in the way of the second one only
  std::vector<int> errors;
  platform::FileReplacer::commit_side_by_side(all, &errors);
  ASSERT_EQ(3u, errors.size());
  EXPECT_EQ(0, errors[0]);
  EXPECT_NE(0, errors[1]);
  EXPECT_EQ(0, errors[2]);
  EXPECT_EQ("new BESTDL.MEC\r\n", e2e::read_file(at("BESTDL.MEC")));
  EXPECT_EQ("new BESTFULL.MEC\r\n", e2e::read_file(at("BESTFULL.MEC")));
  // LATE.MEC in this list is the directory that stood in the way; the file meant for it left
  // neither content nor a temporary file.
  EXPECT_EQ((std::vector<std::string>{"BESTDL.MEC", "BESTFULL.MEC", "LATE.MEC"}),
            entries_of(dir_.path()));
}

// The catalogue as read is the new content's source; what another program
// did to it before the replacement decides: lines appended before the
// catch-up go into the new content, lines appended after it (through the old
// file, as by a handle opened before the move) follow it into the new file,
// and a catalogue written over, or replaced by another file, stays.
TEST_F(FileReplacerTest, WritesOfAnotherProgramMeanwhileAreKeptOrLeftAlone) {
  struct Case {
    const char* name;
    std::string before_catch_up;  // what happens to the catalogue then
    std::string after_catch_up;   // appended to the old file after the catch-up
    bool rewritten;
    const char* expected;
  };
  const Case cases[] = {
      {"unchanged", "", "", false, "NEW\r\n"},
      {"appended", "append", "", false, "NEW\r\nUP1.ZIP up\n"},
      {"appended late", "", "UP2.ZIP late\n", false, "NEW\r\nUP2.ZIP late\n"},
      {"appended both", "append", "UP2.ZIP late\n", false, "NEW\r\nUP1.ZIP up\nUP2.ZIP late\n"},
      {"written over", "overwrite", "", true, "OLD.ZIP changed\n"},
      {"replaced", "replace", "", true, "KILLED.ZIP\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string catalogue = at("files.bbs");
    const std::string old_text = "OLD.ZIP old one\n";
    e2e::write_file(catalogue, old_text);
    platform::FileStatus status;
    ASSERT_TRUE(platform::file_stat("FILES.BBS", &status));
    platform::Checksum checksum;
    checksum.add(old_text);
    // Records the catalogue as it was read: its status, length and sum. catch_up() later holds the
    // file against this, so it must be taken before anything else touches the catalogue.
    const platform::SourceRecord source =
        platform::source_record(status, static_cast<int64_t>(old_text.size()), checksum.value());

    platform::FileReplacer replacer;
    ASSERT_TRUE(replacer.begin("FILES.BBS"));
    replacer.set_source(source);
    ASSERT_TRUE(replacer.write_line("NEW"));
    const std::string what = c.before_catch_up;
    if (what == "append") e2e::write_file(catalogue, old_text + "UP1.ZIP up\n");
    // As long as the old text, 16 bytes, so the length alone doesn't give the change away.
    if (what == "overwrite") e2e::write_file(catalogue, "OLD.ZIP changed\n");
    if (what == "replace") {
      e2e::write_file(at("killed.tmp"), "KILLED.ZIP\n");
      // Puts a different file under the catalogue's name, as a program does that replaces rather
      // than rewrites.
      fs::rename(at("killed.tmp"), catalogue);
    }
    platform::AppendWatch watch;
    int64_t appended = 0;
    const auto state = replacer.catch_up(&watch, &appended);
    EXPECT_EQ(state == platform::FileReplacer::CatchUp::kRewritten, c.rewritten);
    if (c.rewritten) {
      EXPECT_EQ(EAGAIN, platform::last_error());
      replacer.abort();
    } else {
      std::string late = c.after_catch_up;
      if (!late.empty()) {
        // The handle stays with the file it opened. Once commit() has renamed the new content over
        // the name, what is written here goes into the old file, which is no longer reachable by
        // path; `watch` is what still finds it.
        std::FILE* old_file = std::fopen(catalogue.c_str(), "ab");  // opened before the move
        ASSERT_NE(old_file, nullptr);
        ASSERT_TRUE(replacer.commit());
        std::fputs(late.c_str(), old_file);
        // Closing hands the buffered text to the system, so it is in the old file before finish()
        // looks for it.
        std::fclose(old_file);
      } else {
        ASSERT_TRUE(replacer.commit());
      }
      int64_t carried = 0;
      ASSERT_TRUE(watch.finish(&carried));
      // Counts just what came after the catch-up. In the case `appended both` that is the 13 bytes
      // of the UP2.ZIP line; the UP1.ZIP line already went in through catch_up().
      EXPECT_EQ(carried, static_cast<int64_t>(late.size()));
    }
    EXPECT_EQ(c.expected, e2e::read_file(catalogue));
    EXPECT_EQ((std::vector<std::string>{"files.bbs"}), entries_of(dir_.path()));
  }
}

TEST_F(FileReplacerTest, MissingDirectoryFails) {
  EXPECT_FALSE(platform::replace_file("NO\\SUCH\\FILES.BBS", "x"));
  EXPECT_EQ(ENOENT, platform::last_error());
}

// The limit of open files is raised, never lowered, and leaves no
// descriptor of its own open.
TEST(PlatformOpenFiles, RaisesTheLimitAndLeavesNoDescriptorOpen) {
  // F_GETFD fails on a number that is not open and changes nothing on one that is, so trying the
  // numbers in turn lists the open descriptors without opening any.
  auto open_descriptors = [] {
    std::vector<int> open_now;
    for (int fd = 0; fd < 8192; ++fd) {
      if (fcntl(fd, F_GETFD) != -1) open_now.push_back(fd);
    }
    return open_now;
  };
  rlimit before{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &before));
  const std::vector<int> open_before = open_descriptors();
  platform::allow_many_open_files();
  rlimit after{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &after));
  // Equality is allowed, as the soft limit may already stand at the most the host grants.
  EXPECT_GE(after.rlim_cur, before.rlim_cur);
  EXPECT_EQ(open_before, open_descriptors());
}

// ---------------------------------------------------------------- errors, clock

TEST(PlatformErrorText, FollowsTheFlavour) {
  using platform::Flavour;
  struct Case {
    const char* prefix;
    Flavour flavour;
    const char* expected;
  };
  // The flavour is passed in, so one build checks both forms: Win32 ends with a line feed and
  // drops the colon for an empty prefix, Os2 does neither.
  const Case cases[] = {
      {"C:\\FILES.BBS", Flavour::Os2, "C:\\FILES.BBS: No such file"},
      {"", Flavour::Os2, ": No such file"},
      {"C:\\FILES.BBS", Flavour::Win32, "C:\\FILES.BBS: No such file\n"},
      {"", Flavour::Win32, "No such file\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, platform::format_strerror(c.prefix, "No such file", c.flavour));
  }

  platform::set_last_error(ENOENT);
  EXPECT_EQ(platform::format_strerror("X", std::strerror(ENOENT), platform::kBuildFlavour),
            platform::_strerror("X"));
  // Making the text must leave the error number as it was, for a caller that looks at it
  // afterwards.
  EXPECT_EQ(ENOENT, platform::last_error());
}

TEST(PlatformClock, TestClockFixesNowAndLocalTime) {
  const char* old_tz = std::getenv("TZ");
  // Copied because the pointer from getenv() may no longer hold once setenv() changes the
  // variable.
  const std::string saved_tz = old_tz ? old_tz : "";
  // With local time equal to UTC the expected fields are the same on every host: 1,000,000,000
  // seconds is 2001-09-09 01:46:40.
  setenv("TZ", "UTC0", 1);
  tzset();

  platform::set_test_clock(1000000000);
  EXPECT_EQ(1000000000, platform::now());
  const platform::LocalTime t = platform::local_now();
  EXPECT_EQ((std::vector<int>{2001, 9, 9, 1, 46, 40}),
            (std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}));
  platform::clear_test_clock();
  // A time in 2020, long after the fixed one, so passing shows that the real clock is back.
  EXPECT_GT(platform::now(), 1600000000);

  // An unset TZ and an empty one mean different things to the time functions, so a variable that
  // was not there is removed, not set to an empty text.
  if (old_tz) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

using PlatformClockTest = InTempDir;

// A catalogue written before the run reads the clock never looks newer than
// the run. File systems may stamp a file with a finer clock than time()
// reads, and that stamp is a second ahead of time() just after a second
// begins: files are written and looked at across the start of two seconds.
TEST_F(PlatformClockTest, NowIsNotBehindTheStampOfAFileJustWritten) {
  using std::chrono::milliseconds;
  using std::chrono::system_clock;
  int written = 0, ahead = 0;
  for (int round = 0; round < 2; ++round) {
    // The start of the next second: the clock cut to whole seconds, plus one. From 12:00:00.3 this
    // gives 12:00:01, and the loop runs from 20 ms before it to 20 ms after.
    const auto second = std::chrono::time_point_cast<std::chrono::seconds>(system_clock::now()) +
                        std::chrono::seconds(1);
    std::this_thread::sleep_until(second - milliseconds(20));
    // The body runs before the time is checked, so at least one file is tried even when the sleep
    // ends late.
    do {
      platform::TextWriter file;
      ASSERT_TRUE(file.open("FILES.BBS", platform::TextWriter::Mode::kTruncate));
      ASSERT_TRUE(file.write_line("x") && file.close());
      platform::FileStatus status;
      ASSERT_TRUE(platform::file_stat("FILES.BBS", &status));
      // The stamp is read before the clock, so time passing between the two can't make a file look
      // newer than the run.
      if (status.mtime > platform::now()) ++ahead;
      ++written;
    } while (system_clock::now() < second + milliseconds(20));
  }
  EXPECT_EQ(0, ahead) << "of " << written;
}

// ---------------------------------------------------------------- BinaryFile

using BinaryFileTest = InTempDir;

TEST_F(BinaryFileTest, ReadsSeeksAndTellsTheEnd) {
  // The length is given because the content begins with a zero byte, at which a plain C string
  // would end.
  e2e::write_file(at("AREA.DAT"), std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10));
  platform::BinaryFile file;
  ASSERT_TRUE(file.open_read("area.dat"));
  EXPECT_EQ(10, file.size());
  unsigned char bytes[4] = {};
  EXPECT_EQ(4u, file.read(bytes, 4));
  EXPECT_EQ(3, bytes[3]);
  EXPECT_EQ(4, file.tell());
  EXPECT_FALSE(file.at_end());
  ASSERT_TRUE(file.seek(8));
  // Two bytes are left from offset 8, so the read comes back short with the values 8 and 9, which
  // is the end of the file and no error.
  EXPECT_EQ(2u, file.read(bytes, 4));
  EXPECT_EQ(9, bytes[1]);
  EXPECT_TRUE(file.at_end());
  EXPECT_EQ(0u, file.read(bytes, 4));

  platform::BinaryFile missing;
  EXPECT_FALSE(missing.open_read("MAXFILES.IDX"));
  EXPECT_EQ(ENOENT, platform::last_error());
}

}  // namespace
