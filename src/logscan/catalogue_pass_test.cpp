/*
 * Checks the counting pass by comparing whole catalogue texts, so a stray change to a neighbouring
 * line fails as well as a wrong counter. Each counting test writes a catalogue file, reads it into
 * an image with the wanted names, starts a state over that image and then makes passes, looking at
 * the new text, the backup text and the held messages. The state keeps a pointer to the image, so
 * the image is declared first and outlives it. Passes append to the messages and build on each
 * other's changes, so their order within a test matters.
 */
#include "logscan/catalogue_pass.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "catalogue/entry.h"
#include "common/text.h"
#include "e2e_util.h"
#include "platform/errors.h"
#include "platform/text_reader.h"
#include "test_disks.h"
#include "unit_test_env.h"

namespace {

using e2e::crlf;

// The tests address these lines by index, so inserting one shifts their expectations. The entries
// differ in what a raise must handle: no counter yet, 09 to 10, 99 to 100, and an option before a
// one-digit counter.
const std::vector<std::string> kCatalogue = {
    "-- Utilities",           "foo.zip A tool", " continued description", "",
    "FOO.ZIP    [09] A tool", "BAR.ZIP [99] x", "BAZ.ZIP /b [3] Desc",
};

// The pass looks up only the file name at the end of the path; the area is what the log lines show
// between angle brackets.
dl_found_rec record_for(const std::string& filesbbs, const std::string& file) {
  dl_found_rec record;
  record.path = "C:\\FILES\\UTIL\\" + file;
  record.filesbbs = filesbbs;
  record.area = "Utils";
  return record;
}

// The lines the messages of `record`'s pass log.
std::vector<std::string> texts(const std::vector<HeldMessage>& messages,
                               const dl_found_rec& record) {
  std::vector<std::string> out;
  // A held text may be put together in this one string, so each result is copied into the output
  // before the next message overwrites it.
  std::string room;
  for (const HeldMessage& m : messages) {
    // One message can carry both the statistics line and the log line. The marker goes first
    // because rdl_log_held appends to the statistics before it logs.
    if (m.statistics) out.push_back("<statistics>");
    out.push_back(std::string(1, m.level) + " " + rdl_held_text(m, record, room));
  }
  return out;
}

TEST(CataloguePass, RaisesEveryEntryOfTheFileAndKeepsTheContentBeforeTheLatestPass) {
  UnitTestEnv env;
  // The last line has no line end, and a ^Z closes the file.
  std::string bytes = crlf(kCatalogue);
  // Takes off the final CR LF, two bytes, so that the ^Z added below directly follows the text of
  // the last entry.
  bytes.resize(bytes.size() - 2);
  const std::string path = env.write("FILES.BBS", bytes + "\x1a");
  CatalogueImage image;
  // Names are given in upper case, which must still index the line written as foo.zip. QUX.ZIP is
  // wanted but has no line.
  ASSERT_TRUE(rdl_read_catalogue(path, {"FOO.ZIP", "BAR.ZIP", "BAZ.ZIP", "QUX.ZIP"}, image));
  CatalogueState state;
  rdl_start_catalogue(state, image);
  EXPECT_EQ(rdl_catalogue_text(state), crlf(kCatalogue));

  std::vector<HeldMessage> messages;
  // Both FOO.ZIP entries are raised by one transfer: the one without a counter gets [01], and [09]
  // becomes [10].
  EXPECT_EQ(rdl_count_pass(state, record_for(path, "FOO.ZIP"), false, messages), 2);
  EXPECT_EQ(texts(messages, record_for(path, "FOO.ZIP")),
            (std::vector<std::string>{"<statistics>", ": Download [01] FOO.ZIP <Utils>",
                                      "<statistics>", ": Download [10] FOO.ZIP <Utils>"}));
  std::vector<std::string> after_foo = kCatalogue;
  // A raised line is composed anew: the seven-character name is followed by six blanks, so the
  // counter starts in the same column whatever the spacing was before.
  after_foo[1] = "foo.zip      [01] A tool";
  after_foo[4] = "FOO.ZIP      [10] A tool";
  EXPECT_EQ(rdl_catalogue_text(state), crlf(after_foo));
  EXPECT_EQ(rdl_backup_text(state), crlf(kCatalogue));

  messages.clear();
  EXPECT_EQ(rdl_count_pass(state, record_for(path, "BAR.ZIP"), true, messages), 1);
  EXPECT_EQ(texts(messages, record_for(path, "BAR.ZIP")),
            (std::vector<std::string>{"<statistics>", ": TICed    [100] BAR.ZIP <Utils>"}));
  std::vector<std::string> after_bar = after_foo;
  // 99 becomes 100: the counter field grows by a digit, and the rest of the line moves along.
  after_bar[5] = "BAR.ZIP      [100] x";
  EXPECT_EQ(rdl_catalogue_text(state), crlf(after_bar));
  // The backup undoes only the BAR.ZIP pass; the FOO.ZIP counters raised before it stay raised.
  EXPECT_EQ(rdl_backup_text(state), crlf(after_foo));

  // A file that is not listed: the catalogue stays, the backup catches up.
  messages.clear();
  EXPECT_EQ(rdl_count_pass(state, record_for(path, "QUX.ZIP"), false, messages), 0);
  // A pass without a match holds a single message at another level and no statistics line.
  EXPECT_EQ(texts(messages, record_for(path, "QUX.ZIP")),
            std::vector<std::string>{"- File QUX.ZIP not found"});
  EXPECT_EQ(rdl_catalogue_text(state), crlf(after_bar));
  EXPECT_EQ(rdl_backup_text(state), crlf(after_bar));

  messages.clear();
  EXPECT_EQ(rdl_count_pass(state, record_for(path, "BAZ.ZIP"), false, messages), 1);
  std::vector<std::string> after_baz = after_bar;
  // The option keeps its place before the counter, and [3] is written with two digits as [04].
  after_baz[6] = "BAZ.ZIP      /b [04] Desc";
  EXPECT_EQ(rdl_catalogue_text(state), crlf(after_baz));
  // Nothing was written: the passes are in memory.
  EXPECT_EQ(env.read("FILES.BBS"), bytes + "\x1a");
}

// A catalogue is read whole and put into its written form at once; the
// lines and their numbers must be those that the line reader finds.
TEST(CataloguePass, CatalogueTakesTheLinesOfTheLineReaderWhateverItsLineEnds) {
  UnitTestEnv env;
  const std::string cases[] = {
      "",
      "\x1a",
      "FOO.ZIP [1] a\r\nBAR.ZIP x\r\n",
      "FOO.ZIP [1] a\nBAR.ZIP x\n",
      "\nFOO.ZIP [1] a\r\n\r\nBAR.ZIP x",
      "BAR.ZIP x\r\nFOO.ZIP [1] a\x1a",
      "BAR.ZIP x\nFOO.ZIP [1] a\r\n\x1a",
      "FOO.ZIP [1] a\r\r\nBAR.ZIP\rx\r",
      "FOO.ZIP [1] a\x1a\n\x1a\x1a",
      "\r\n\n\r\nFOO.ZIP [1] a",
  };
  for (const std::string& bytes : cases) {
    const std::string path = env.write("FILES.BBS", bytes);
    std::string expected_text;
    std::vector<uint32_t> foo_lines;
    platform::TextReader reader;
    ASSERT_TRUE(reader.open(path));
    std::string line;
    for (uint32_t number = 1; reader.read_line(line); ++number) {
      // The expectation comes from the reader itself, so odd cases such as a lone CR need no
      // result spelled out here.
      expected_text += line + "\r\n";
      if (rdl_entry_name(line) == "FOO.ZIP") foo_lines.push_back(number);
    }
    CatalogueImage image;
    ASSERT_TRUE(rdl_read_catalogue(path, {"FOO.ZIP"}, image));
    EXPECT_EQ(image.text, expected_text) << testing::PrintToString(bytes);
    // Only a text that is the file's own bytes may stand for the file.
    EXPECT_EQ(image.as_read, image.text == bytes) << testing::PrintToString(bytes);
    std::vector<uint32_t> indexed;
    for (uint32_t at = 0; at < image.lines.size(); ++at) indexed.push_back(image.line_number(at));
    EXPECT_EQ(indexed, foo_lines) << testing::PrintToString(bytes);
    // The entry found is the one raised, wherever it stands.
    CatalogueState state;
    rdl_start_catalogue(state, image);
    std::vector<HeldMessage> messages;
    // The count is not checked because some cases have no FOO.ZIP line; the text comparison below
    // covers both outcomes.
    rdl_count_pass(state, record_for(path, "FOO.ZIP"), false, messages);
    std::string raised = expected_text;
    const size_t at = raised.find("FOO.ZIP [1] a");
    // 13 is the length of "FOO.ZIP [1] a". Whatever the reader left after the a stays in the
    // expected text.
    if (at != std::string::npos) raised.replace(at, 13, "FOO.ZIP      [02] a");
    EXPECT_EQ(rdl_catalogue_text(state), raised) << testing::PrintToString(bytes);
  }
}

// The backup is the catalogue as read, byte for byte, while no pass but
// the latest changed a line: then it may be a hard link of the file.
TEST(CataloguePass, BackupIsTheCatalogueAsReadUntilASecondPassChangesALine) {
  UnitTestEnv env;
  const std::string bytes = crlf(kCatalogue);
  const std::string path = env.write("FILES.BBS", bytes);
  CatalogueImage image;
  ASSERT_TRUE(rdl_read_catalogue(path, {"FOO.ZIP", "BAR.ZIP", "QUX.ZIP"}, image));
  // Without this the backup could not count as read after any pass, and the first two rows below
  // would fail for the wrong reason.
  ASSERT_TRUE(image.as_read);
  CatalogueState state;
  rdl_start_catalogue(state, image);
  std::vector<HeldMessage> messages;
  // The rows run in order over one state. The second QUX.ZIP pass changes no line, yet turns the
  // answer to false: the FOO.ZIP change is then older than the latest pass and belongs in the
  // backup.
  const struct {
    const char* file;
    bool as_read;
  } passes[] = {{"QUX.ZIP", true}, {"FOO.ZIP", true}, {"QUX.ZIP", false}, {"BAR.ZIP", false}};
  for (const auto& pass : passes) {
    rdl_count_pass(state, record_for(path, pass.file), false, messages);
    EXPECT_EQ(rdl_backup_is_as_read(state), pass.as_read) << pass.file;
    // Ties the answer to the real text: true requires identical bytes, and in these rows false
    // must mean that they differ.
    EXPECT_EQ(rdl_backup_text(state) == bytes, pass.as_read) << pass.file;
  }
}

TEST(CataloguePass, DebugLinesFrameEachPass) {
  UnitTestEnv env;
  // Set before the pass, because the debug lines are gathered into the messages while it runs.
  DEBUG_V = "1";
  const std::string path = env.write("FILES.BBS", crlf(kCatalogue));
  CatalogueImage image;
  ASSERT_TRUE(rdl_read_catalogue(path, {"FOO.ZIP", "BAR.ZIP", "BAZ.ZIP", "QUX.ZIP"}, image));
  CatalogueState state;
  rdl_start_catalogue(state, image);
  std::vector<HeldMessage> messages;
  rdl_count_pass(state, record_for(path, "BAR.ZIP"), false, messages);
  // The debug lines name this file as written, renamed and deleted, though the pass itself works
  // in memory.
  const std::string filesnew = env.path("FILESFILES.NEW");
  EXPECT_EQ(texts(messages, record_for(path, "BAR.ZIP")),
            (std::vector<std::string>{": Processing file " + path, ": Writing new file " + filesnew,
                                      "<statistics>", ": Download [100] BAR.ZIP <Utils>",
                                      ": " + filesnew + " -> " + path, ": Delete " + filesnew}));
}

TEST(CataloguePass, EntryNameAsTheLineSplitterTakesIt) {
  UnitTestEnv env;
  // The name with the byte above 127 is split into two literals because the b after \xe4 would
  // otherwise be read as another hex digit.
  const char* lines[] = {"foo.zip A tool",
                         "FOO.ZIP",
                         "",
                         " continued",
                         "-- comment",
                         "\tTAB.ZIP x",
                         "a\xe4"
                         "b.zip /b [1] x",
                         "[NEW] x"};
  for (const char* line : lines) {
    std::string name, option, counter, rest;
    uti_split_line(line, name, option, counter, rest);
    // The splitter's name is upper-cased here since rdl_entry_name returns upper case; lines
    // without a name must give an empty string on both sides.
    uti_strupr(name);
    EXPECT_EQ(rdl_entry_name(line), name) << line;
  }
}

TEST(CataloguePass, EveryWantedNameFindsItsLinesAmongNamesWithACommonStart) {
  // Names that share their first eight bytes, are shorter than eight, or
  // differ in bytes above 127 (which sort after the letters).
  const std::vector<std::string> names = {"A",
                                          "AB",
                                          "ABCDEFGH",
                                          "ABCDEFGH.ZIP",
                                          "ABCDEFGHI.ZIP",
                                          "ABCDEFGZ.ZIP",
                                          "FILE0001.ZIP",
                                          "FILE0002.ZIP",
                                          "\xc4RGER.ZIP",
                                          "\xe4RGER.ZIP"};
  std::vector<std::string> lines;
  for (const std::string& name : names) lines.push_back(name + " [1] " + name);
  // This second entry stands apart from the first, with other names between them, so the index has
  // to bring both lines together under one name.
  lines.push_back("FILE0001.ZIP [2] listed twice");
  UnitTestEnv env;
  const std::string path = env.write("FILES.BBS", crlf(lines));
  WantedNames wanted;
  for (const std::string& name : names) wanted.add(name);
  wanted.add("NOT.THERE");
  wanted.add("ABCDEFG");
  CatalogueImage image;
  ASSERT_TRUE(rdl_read_catalogue(path, wanted, image));
  for (const std::string& name : names) {
    const auto found = image.lines_named(name);
    // The pair delimits a range of positions, so the difference is the number of lines found.
    ASSERT_EQ(found.second - found.first, name == "FILE0001.ZIP" ? 2 : 1) << name;
    EXPECT_EQ(rdl_entry_name(image.line(*found.first)), name);
  }
  // NOT.THERE and ABCDEFG were wanted but have no line; the others were never wanted. ABCDEFGH.Z
  // shares its first eight bytes with three listed names, so only comparing whole names rules it
  // out.
  for (const char* missing : {"NOT.THERE", "ABCDEFG", "ABCDEFGH.Z", "B", ""})
    EXPECT_EQ(image.lines_named(missing).first, nullptr) << missing;
}

TEST(CataloguePass, UnreadableCatalogue) {
  UnitTestEnv env;
  CatalogueImage image;
  // No names are wanted here: an unreadable catalogue must be reported even when nothing would be
  // indexed.
  EXPECT_FALSE(rdl_read_catalogue(env.path("NONE.BBS"), {}, image));
  e2e::make_dirs(env.path("DIR.BBS"));
  EXPECT_FALSE(rdl_read_catalogue(env.path("DIR.BBS"), {}, image));
  // One read in part would be written back without the rest.
  const std::string path = env.write("FILES.BBS", crlf(kCatalogue));
  testdisk::BrokenFile broken(path, 0, EIO);
  EXPECT_FALSE(rdl_read_catalogue(path, {"FOO.ZIP"}, image));
  // The error number must survive the failed read, since the caller turns it into the logged
  // message afterwards.
  EXPECT_EQ(platform::last_error(), EIO);
  // The image was passed to every failed read above and must hold no partial text.
  EXPECT_TRUE(image.text.empty());
}

}  // namespace
