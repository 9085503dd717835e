#include <gtest/gtest.h>

#include "areas/area_list.h"
#include "areas/area_test_env.h"
#include "config/config.h"
#include "fixtures/fixtures.h"

namespace {

using fixtures::AreaV3;
using fixtures::Build;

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
// with override records gave garbage areas.
TEST(AreaDatV3, ReadsTheAreasOfBothBuildsAndSkipsDivisions) {
  for (Build build : {Build::kDosOs2, Build::kUnix}) {
    SCOPED_TRACE(build == Build::kUnix ? "UNIX" : "DOS and OS/2");
    UnitTestEnv env;
    DEBUG_V = "1";
    uti_add_to_list(translist, std::string("CD"));
    std::string path = env.write("FAREA.DAT", fixtures::area_v3_file(kAreas, build));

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

// Offsets outside the string block give empty texts, a text without
// terminator ends with its block, an area without string block has empty
// texts (not the previous area's).
TEST(AreaDatV3, BadTextsAreReadOnlyAsFarAsTheyGo) {
  UnitTestEnv env;
  std::string outside = fixtures::area_v3({"Name", "C:\\P\\", ""});
  fixtures::put_u16(outside, 10, 500);
  fixtures::put_u16(outside, 12, 0xFFFF);

  std::string unterminated = fixtures::area_v3({"Name", "C:\\UNTERMINATED", ""});
  unterminated.pop_back();  // the path is the last text of the block
  fixtures::put_u16(unterminated, 4, static_cast<uint16_t>(unterminated.size() - 64));

  std::string no_block = fixtures::area_v3({"Name", "C:\\P\\", "C:\\F.BBS"});
  no_block.resize(64);
  fixtures::put_u16(no_block, 4, 0);

  std::string path =
      env.write("FAREA.DAT", fixtures::area_v3_link({outside, unterminated, no_block}));
  EXPECT_EQ(tly_read_area_dat_v3(path), 3);
  std::vector<area_rec> expected = {
      {"", "", ""},
      {"C:\\UNTERMINATED", "", "Name"},
      {"", "", ""},
  };
  EXPECT_EQ(area_list.elems, expected);
  EXPECT_EQ(env.messages().back(), "+ Found 3 fileareas");
}

// A record that does not fit (its length is not the one the next record
// gives, it runs past the end of the file, what follows it is too short for a
// record, or the file ends before the last record the first one names) ends
// the reading: the areas before it are taken, nothing from it on.
TEST(AreaDatV3, DamagedFileIsReadUpToTheRecordThatDoesNotFit) {
  UnitTestEnv env;
  std::vector<std::string> records;
  for (const char* name : {"A", "B", "C", "D"})
    records.push_back(
        fixtures::area_v3({name, std::string("spool/") + name + "/", "", 2}, Build::kUnix));
  const size_t b_at = 4 + records[0].size();
  const size_t d_at = b_at + records[1].size() + records[2].size();

  std::string wrong_previous_length = fixtures::area_v3_link(records);
  fixtures::put_u32(wrong_previous_length, b_at + records[1].size() + 28, 7);
  std::string wrong_override_count = fixtures::area_v3_link(records);
  fixtures::put_u16(wrong_override_count, b_at + 2, 3);
  std::string cut_in_last = fixtures::area_v3_link(records);
  cut_in_last.pop_back();
  std::string last_missing = fixtures::area_v3_link(records).substr(0, d_at);
  std::string short_header = fixtures::area_v3_link(records) + std::string(40, '\0');

  struct {
    std::string bytes;
    std::vector<std::string> names;
    size_t damaged_at;
  } cases[] = {
      {wrong_previous_length, {"A"}, b_at},  {wrong_override_count, {"A"}, b_at},
      {cut_in_last, {"A", "B", "C"}, d_at},  {last_missing, {"A", "B", "C"}, d_at},
      {short_header, {"A", "B", "C"}, d_at},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged_at);
    area_list = StrList<area_rec>();
    std::string path = env.write("FAREA.DAT", c.bytes);
    EXPECT_EQ(tly_read_area_dat_v3(path), static_cast<int>(c.names.size()));
    std::vector<std::string> names;
    for (const area_rec& a : area_list.elems) names.push_back(a.name);
    EXPECT_EQ(names, c.names);
    std::vector<std::string> messages = env.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], "- File " + path + " is damaged at byte " +
                                                 std::to_string(c.damaged_at) +
                                                 ", no area from there on is read");
  }
}

}  // namespace
