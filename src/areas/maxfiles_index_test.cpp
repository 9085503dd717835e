/*
 * Runs the index search against small area files and indexes written by the test environment,
 * checking the return value together with the three output strings. The first test covers two hits
 * and a miss in both record layouts; the second covers the early return for version 4.
 */
#include <gtest/gtest.h>

#include "areas/area_list.h"
#include "areas/area_test_env.h"
#include "config/config.h"
#include "fixtures/fixtures.h"

namespace {

using fixtures::Build;

// The index's record numbers count records of the area file's own length.
TEST(SearchMaxfiles, RecordNumbersCountRecordsAsLongAsTheAreaFiles) {
  for (Build build : {Build::kDosOs2, Build::kUnix}) {
    SCOPED_TRACE(build == Build::kUnix ? "UNIX" : "DOS and OS/2");
    UnitTestEnv env;
    AREA_DAT_V =
        env.write("AREA.DAT",
                  fixtures::division_begin_v2("Div", "A division", build) +
                      fixtures::area_v2_record("One", "/var/max/one/", "", build) +
                      fixtures::area_v2_record("Two", "/var/max/two/", "/var/max/two.bbs", build));
    // The division is record 0, so the numbers 1 and 2 reach the two areas. Number 3 would begin
    // exactly at the end of the three-record file, which gives no area.
    MAXFILES_V = env.write("MAXFILES.IDX", fixtures::idx_record("ONE.ZIP", 1) +
                                               fixtures::idx_record("TWO.ZIP", 2) +
                                               fixtures::idx_record("PAST.ZIP", 3));
    // One stores no catalogue path, so FILES.BBS is appended to its area path; Two's stored path
    // is returned unchanged.
    struct {
      std::string name;
      int found;
      std::string filesbbs, area, areapath;
    } cases[] = {
        {"ONE.ZIP", 1, "/var/max/one/FILES.BBS", "One", "/var/max/one/"},
        {"TWO.ZIP", 1, "/var/max/two.bbs", "Two", "/var/max/two/"},
        {"PAST.ZIP", 0, "", "", ""},
    };
    for (const auto& c : cases) {
      std::string filesbbs, area, areapath;
      EXPECT_EQ(tly_search_maxfiles_v2(c.name, filesbbs, area, areapath), c.found) << c.name;
      EXPECT_EQ(filesbbs, c.filesbbs);
      EXPECT_EQ(area, c.area);
      EXPECT_EQ(areapath, c.areapath);
    }
  }
}

// The revival has no 2.xx area file: AREA_DAT names its maximus.toml, which
// is not read as one.
TEST(SearchMaxfiles, TheRevivalHasNoAreaFileForTheIndex) {
  UnitTestEnv env;
  MAX_VERSION_V = "4";
  AREA_DAT_V = env.write("maximus.toml", std::string(2 * fixtures::kAreaRecordSize, 'x'));
  // The index does hold ONE.ZIP, so the 0 below cannot come from a missing entry.
  MAXFILES_V = env.write("MAXFILES.IDX", fixtures::idx_record("ONE.ZIP", 1));
  std::string filesbbs, area, areapath;
  EXPECT_EQ(tly_search_maxfiles_v2("ONE.ZIP", filesbbs, area, areapath), 0);
  EXPECT_EQ(areapath, "");
  EXPECT_TRUE(env.messages().empty());
}

}  // namespace
