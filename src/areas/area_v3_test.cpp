#include <gtest/gtest.h>

#include "areas/area_list.h"
#include "areas/area_test_env.h"
#include "config/config.h"
#include "fixtures/fixtures.h"

namespace {

using fixtures::AreaV3;

TEST(AreaDatV3, SkipsLongHeadersAndOverrideRecords) {
  UnitTestEnv env;
  DEBUG_V = "1";
  uti_add_to_list(translist, std::string("CD"));
  std::string path = env.write("FAREA.DAT", fixtures::area_v3_file({
                                                {"First", "c:\\one\\", ""},
                                                {"Second", "C:\\TWO\\", "c:\\two\\cat.bbs", 3},
                                                {"Third", "E:\\THREE\\", "", 1, 80},
                                                {"No path", "", ""},
                                            }));

  EXPECT_EQ(tly_read_area_dat_v3(path), 4);
  std::vector<area_rec> expected_areas = {
      {"D:\\ONE\\", "", "First"},
      {"D:\\TWO\\", "D:\\TWO\\CAT.BBS", "Second"},
      {"E:\\THREE\\", "", "Third"},
      {"", "", "No path"},
  };
  EXPECT_EQ(area_list.elems, expected_areas);
  EXPECT_EQ(area_list.akt, 0u);
  std::vector<std::string> expected = {
      "+ Reading Maximus V3.xx-File " + path,
      ": TRANS : C:\\ONE\\ | C --> D",
      ": AREA First - PATH : D:\\ONE\\",
      ": TRANS : C:\\TWO\\CAT.BBS | C --> D",
      ": TRANS : C:\\TWO\\ | C --> D",
      ": AREA Second - PATH : D:\\TWO\\",
      ": AREA Third - PATH : E:\\THREE\\",
      ": AREA No path - PATH : ",
      "+ Found 4 fileareas",
  };
  EXPECT_EQ(env.messages(), expected);
}

TEST(AreaDatV3, FileHeaderAloneOrMissingFileGiveNoAreas) {
  UnitTestEnv env;
  std::string header_only = env.write("FAREA.DAT", "\xFF\x01\x02\x03");
  EXPECT_EQ(tly_read_area_dat_v3(header_only), 0);
  EXPECT_EQ(tly_read_area_dat_v3(header_only + ".MISSING"), 0);
  EXPECT_TRUE(area_list.empty());
  std::vector<std::string> messages = env.messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[1], "+ Found 0 fileareas");
  EXPECT_EQ(messages[2].rfind("- " + header_only + ".MISSING: ", 0), 0u) << messages[2];
  EXPECT_EQ(messages[3], "+ Found 0 fileareas");
}

// Offsets outside the string block give empty texts, a text without
// terminator ends with its block, an area without string block has empty
// texts (not the previous area's), and an area that the file holds only in
// part is not used.
TEST(AreaDatV3, BadAreasAreReadOnlyAsFarAsTheyGo) {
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

  std::string cut_in_block = fixtures::area_v3({"Cut", "C:\\CUT\\", ""});
  cut_in_block.pop_back();
  std::string cut_in_overrides = fixtures::area_v3({"Cut", "C:\\CUT\\", "", 2}).substr(0, 70);
  std::string cut_in_header = fixtures::area_v3({"Cut", "C:\\CUT\\", ""}).substr(0, 30);

  for (const std::string& tail : {cut_in_block, cut_in_overrides, cut_in_header}) {
    area_list = StrList<area_rec>();
    std::string path = env.write(
        "FAREA.DAT", fixtures::area_v3_file_header() + outside + unterminated + no_block + tail);
    EXPECT_EQ(tly_read_area_dat_v3(path), 3);
    std::vector<area_rec> expected = {
        {"", "", ""},
        {"C:\\UNTERMINATED", "", "Name"},
        {"", "", ""},
    };
    EXPECT_EQ(area_list.elems, expected);
  }
}

}  // namespace
