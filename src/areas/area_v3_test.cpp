#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "areas/area_list.h"
#include "areas/area_test_env.h"
#include "config/config.h"
#include "fixtures/fixtures.h"

namespace {

using fixtures::AreaV3;
using fixtures::Build;
using fixtures::PreviousLengths;

// A division with three areas (two with override records), an area after it
// with a longer header and one without download path: five areas.
const std::vector<AreaV3> kAreas = {
    fixtures::division_begin_v3("util", "Utilities", "div/util.bbs"),
    {"util.one", "c:\\one\\", "", 2},
    {"util.two", "C:\\TWO\\", "c:\\two\\cat.bbs", 3},
    {"util.uncheck", "spool/file/uncheck/", ""},
    fixtures::division_end_v3(),
    {"Third", "E:\\THREE\\", "", 1, 80},
    {"No path", "", ""},
};

// Override records are 8 bytes long from DOS and OS/2 and 12 from the UNIX
// build; the file does not say which. Read with the wrong length, a UNIX file
// with override records gave garbage areas. The BBS reads the file forwards,
// so a file whose previous-length fields are all 0 is read as well: with
// override records, the length under which the file reads to its end is the
// file's.
TEST(AreaDatV3, ReadsTheAreasOfBothBuildsWithOrWithoutPreviousLengths) {
  std::vector<AreaV3> no_overrides = kAreas;
  for (AreaV3& area : no_overrides) area.overrides = 0;
  for (const std::vector<AreaV3>* areas : {&kAreas, &std::as_const(no_overrides)}) {
    for (Build build : {Build::kDosOs2, Build::kUnix}) {
      for (PreviousLengths previous : {PreviousLengths::kChained, PreviousLengths::kZero}) {
        SCOPED_TRACE(std::string(areas == &kAreas ? "overrides, " : "no overrides, ") +
                     (build == Build::kUnix ? "UNIX, " : "DOS and OS/2, ") +
                     (previous == PreviousLengths::kZero ? "zero" : "chained"));
        UnitTestEnv env;
        DEBUG_V = "1";
        uti_add_to_list(translist, std::string("CD"));
        std::string path = env.write("FAREA.DAT", fixtures::area_v3_file(*areas, build, previous));

        EXPECT_EQ(tly_read_area_dat_v3(path), 5);
        std::vector<area_rec> expected_areas = {
            {"D:\\ONE\\", "", "util.one"},
            {"D:\\TWO\\", "D:\\TWO\\CAT.BBS", "util.two"},
            {"SPOOL/FILE/UNCHECK/", "", "util.uncheck"},
            {"E:\\THREE\\", "", "Third"},
            {"", "", "No path"},
        };
        EXPECT_EQ(area_list.elems, expected_areas);
        EXPECT_EQ(area_list.akt, 0u);
        std::vector<std::string> expected = {
            "+ Reading Maximus V3.xx-File " + path,
            ": *** Filedivision : util (Utilities)",
            ": TRANS : C:\\ONE\\ | C --> D",
            ": AREA util.one - PATH : D:\\ONE\\",
            ": TRANS : C:\\TWO\\CAT.BBS | C --> D",
            ": TRANS : C:\\TWO\\ | C --> D",
            ": AREA util.two - PATH : D:\\TWO\\",
            ": AREA util.uncheck - PATH : SPOOL/FILE/UNCHECK/",
            ": *** End of filedivision",
            ": AREA Third - PATH : E:\\THREE\\",
            ": AREA No path - PATH : ",
            "+ Found 5 fileareas",
        };
        EXPECT_EQ(env.messages(), expected);
      }
    }
  }
}

TEST(AreaDatV3, OnlyAFileWithTheFileHeaderIsRead) {
  UnitTestEnv env;
  std::string areas = fixtures::area_v3_file({{"One", "C:\\ONE\\", ""}}).substr(4);
  struct {
    std::string bytes;
    int count;
  } cases[] = {
      {fixtures::area_v3_file_header(), 0},
      {fixtures::area_v3_file_header() + areas, 1},
      {"\xFF\x01\x02\x03" + areas, 0},
      {fixtures::area_v3_file_header().substr(0, 3), 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    area_list = StrList<area_rec>();
    std::string path = env.write("FAREA.DAT", c.bytes);
    EXPECT_EQ(tly_read_area_dat_v3(path), c.count);
    EXPECT_EQ(area_list.elems.size(), static_cast<size_t>(c.count));
  }
  std::vector<std::string> messages = env.messages();
  ASSERT_EQ(messages.size(), 2 * std::size(cases) + 3);
  EXPECT_EQ(messages[5], "- File " + env.path("FAREA.DAT") + " is not a Maximus V3.xx area file");
  EXPECT_EQ(messages[6], "+ Found 0 fileareas");
  EXPECT_EQ(messages[8], messages[5]);
  EXPECT_EQ(messages[11], messages[5]);

  std::string missing = env.path("FAREA.DAT") + ".MISSING";
  EXPECT_EQ(tly_read_area_dat_v3(missing), 0);
  messages = env.messages();
  EXPECT_EQ(messages[messages.size() - 2].rfind("- " + missing + ": ", 0), 0u);
  EXPECT_EQ(messages.back(), "+ Found 0 fileareas");
}

// The names of the areas read, and the damage message when there is one.
struct Outcome {
  std::vector<std::string> names;
  std::optional<size_t> damaged_at;
};

Outcome read_names(const UnitTestEnv& env, const std::string& bytes) {
  area_list = StrList<area_rec>();
  std::string path = env.write("FAREA.DAT", bytes);
  const size_t earlier = env.messages().size();
  Outcome outcome;
  int count = tly_read_area_dat_v3(path);
  for (const area_rec& a : area_list.elems) outcome.names.push_back(a.name);
  EXPECT_EQ(count, static_cast<int>(outcome.names.size()));
  const std::string damaged = "- File " + path + " is damaged at byte ";
  std::vector<std::string> messages = env.messages();
  for (size_t i = earlier; i < messages.size(); ++i)
    if (messages[i].rfind(damaged, 0) == 0)
      outcome.damaged_at = std::stoul(messages[i].substr(damaged.size()));
  return outcome;
}

// A file that reads to its end under both override lengths: an area "One"
// with one override record, whose string block holds its name twice, 4 bytes
// apart, so that it reads the same both ways; then a record "Wide" whose
// bytes from its fifth on read as a record "Narrow" as well (each field of
// "Narrow" is the one two fields on in "Wide": its header length is the block
// length of "Wide", its block length the access text offset of "Wide", and so
// on). `narrow_previous` is the previous-length field of "Narrow" (the
// attributes of "Wide").
std::string readable_both_ways(uint16_t narrow_previous) {
  std::string one = fixtures::area_v3({"One", "", "", 1});
  one += "One";
  one += '\0';
  fixtures::put_u16(one, 4, 9);

  std::string wide(64 + 124, '\0');
  const size_t block = 64;  // "Wide"'s string block; "Narrow"'s is its last 60 bytes
  fixtures::put_u16(wide, 0, 64);
  fixtures::put_u16(wide, 4, 124);  // "Narrow": header of 124 bytes
  fixtures::put_u16(wide, 8, 60);   // "Narrow": block of 60 bytes
  fixtures::put_u16(wide, 10, 1);   // name of "Wide"
  fixtures::put_u16(wide, 14, 1);   // name of "Narrow"
  fixtures::put_u16(wide, 32, narrow_previous);
  wide.replace(block + 1, 4, "Wide");
  wide.replace(block + 64 + 1, 6, "Narrow");
  return fixtures::area_v3_link({one, wide}, PreviousLengths::kZero);
}

// Where both override lengths read a file to its end, a previous-length field
// that confirms one of them decides; without one, 8 bytes (DOS and OS/2).
TEST(AreaDatV3, APreviousLengthDecidesBetweenTwoWholeReadings) {
  UnitTestEnv env;
  const uint16_t one_with_12_byte_overrides = 64 + 12 + 9;
  struct {
    uint16_t narrow_previous;
    std::vector<std::string> names;
  } cases[] = {
      {0, {"One", "Wide"}},
      {one_with_12_byte_overrides, {"One", "Narrow"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.narrow_previous);
    Outcome outcome = read_names(env, readable_both_ways(c.narrow_previous));
    EXPECT_EQ(outcome.names, c.names);
    EXPECT_EQ(outcome.damaged_at, std::nullopt);
  }
}

// The BBS reads forwards: a previous-length field that does not chain, or a
// first record that names a last one that is not there, does no harm. What
// forward reading needs does: a record that does not fit (its header shorter
// than 64 bytes, the record running past the end of the file, what follows
// it too short for a header, a text offset outside its string block, a text
// without terminator in it) ends the reading; the areas before it are taken,
// nothing from it on.
TEST(AreaDatV3, ReadsForwardsUpToTheFirstRecordThatDoesNotFit) {
  UnitTestEnv env;
  std::vector<std::string> records;
  for (const char* name : {"A", "B", "C", "D"})
    records.push_back(
        fixtures::area_v3({name, std::string("spool/") + name + "/", "", 2}, Build::kUnix));
  const size_t b_at = 4 + records[0].size();
  const size_t c_at = b_at + records[1].size();
  const size_t d_at = c_at + records[2].size();
  const std::string file = fixtures::area_v3_link(records);
  // The file with record C changed.
  auto with_c = [&records](auto change) {
    std::vector<std::string> changed = records;
    change(changed[2]);
    return fixtures::area_v3_link(changed);
  };

  std::string wrong_previous_length = file;
  fixtures::put_u32(wrong_previous_length, c_at + 28, 7);
  std::string last_missing = file.substr(0, d_at);
  std::string past_the_end = file;
  fixtures::put_u16(past_the_end, b_at + 2, 0x1000);
  std::string cut_in_last = file;
  cut_in_last.pop_back();
  std::string short_header = file + std::string(40, '\0');

  struct {
    std::string bytes;
    Outcome expected;
  } cases[] = {
      {wrong_previous_length, {{"A", "B", "C", "D"}, std::nullopt}},
      {last_missing, {{"A", "B", "C"}, std::nullopt}},
      {past_the_end, {{"A"}, b_at}},
      {cut_in_last, {{"A", "B", "C"}, d_at}},
      {short_header, {{"A", "B", "C", "D"}, file.size()}},
      // C's header length below 64, its name outside its block.
      {with_c([](std::string& c) { fixtures::put_u16(c, 0, 32); }), {{"A", "B"}, c_at}},
      {with_c([](std::string& c) { fixtures::put_u16(c, 10, 500); }), {{"A", "B"}, c_at}},
      // The barricade menu outside: a text no area takes, but the BBS uses.
      {with_c([](std::string& c) { fixtures::put_u16(c, 26, 0xFFFF); }), {{"A", "B"}, c_at}},
      // The terminator of C's path, the last byte of its block, overwritten.
      {with_c([](std::string& c) { c.back() = '/'; }), {{"A", "B"}, c_at}},
      // C without string block: no text offset points into it.
      {with_c([](std::string& c) {
         c.resize(64 + 2 * 12);
         fixtures::put_u16(c, 4, 0);
       }),
       {{"A", "B"}, c_at}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Outcome outcome = read_names(env, cases[i].bytes);
    EXPECT_EQ(outcome.names, cases[i].expected.names);
    EXPECT_EQ(outcome.damaged_at, cases[i].expected.damaged_at);
  }
  std::vector<std::string> messages = env.messages();
  EXPECT_EQ(messages[messages.size() - 2], "- File " + env.path("FAREA.DAT") +
                                               " is damaged at byte " + std::to_string(c_at) +
                                               ", no area from there on is read");
  EXPECT_EQ(messages.back(), "+ Found 2 fileareas");
}

}  // namespace
