/*
 * Feeds the reader of 2.xx area files with byte images put together from fixture records, and
 * checks the returned count, the global area_list and the logged lines. A test first makes a
 * UnitTestEnv, then sets globals such as DEBUG_V and translist, writes the image to a file and
 * reads it. The list and the log are compared as a whole where the input is well formed, so a
 * stray area or message fails the test too.
 */
#include <gtest/gtest.h>

#include "areas/area_list.h"
#include "areas/area_test_env.h"
#include "common/strlist.h"
#include "config/config.h"
#include "fixtures/fixtures.h"

namespace {

using fixtures::area_v2_record;
using fixtures::Build;

// Seven records of which four are areas: the division's begin and end and the empty record must
// not be counted. Lower-case and C: paths are mixed in so that upper-casing and drive translation
// both show in the result.
std::string sample_area_file() {
  return fixtures::division_begin_v2("Div", "Utilities") +
         area_v2_record("Files", "c:\\files\\", "") + fixtures::empty_v2_record() +
         area_v2_record("Other", "D:\\Other\\", "c:\\cat\\other.bbs") +
         fixtures::division_end_v2("Div") + area_v2_record("Two slashes", "\\\\", "") +
         area_v2_record("Slash and letter", "\\X", "");
}

// The result with the translation "CD" in force: "c:\files\" is upper-cased and moved to
// "D:\FILES\", while names keep their case. A path of two characters, such as "\X", still counts
// as an area.
const std::vector<area_rec> kSampleAreas = {
    {"D:\\FILES\\", "", "Files"},
    {"D:\\OTHER\\", "D:\\CAT\\OTHER.BBS", "Other"},
    {"\\\\", "", "Two slashes"},
    {"\\X", "", "Slash and letter"},
};

TEST(AreaDatV2, ReadsAreasInFileOrderAndLogsDivisionsWithDebug) {
  UnitTestEnv env;
  std::string path = env.write("AREA.DAT", sample_area_file());
  DEBUG_V = "1";
  uti_add_to_list(translist, std::string("CD"));

  EXPECT_EQ(tly_read_area_dat_v2(path), 4);
  EXPECT_EQ(area_list.elems, kSampleAreas);
  EXPECT_EQ(area_list.akt, 0u);
  // The record has no catalogue path, so the catalogue is FILES.BBS in the area's own directory,
  // after translation.
  EXPECT_EQ(tly_area_catalogue(area_list.elems[0]), "D:\\FILES\\FILES.BBS");
  // The order matters: a TRANS line precedes the AREA line of its area. "Other" has one TRANS
  // line, for its catalogue, because its path is on D: already. The empty record leaves no line.
  std::vector<std::string> expected = {
      "+ Reading Maximus V2.xx-File " + path,
      ": *** Filedivision : Div (Utilities)",
      ": TRANS : C:\\FILES\\ | C --> D",
      ": AREA Files - PATH : D:\\FILES\\",
      ": TRANS : C:\\CAT\\OTHER.BBS | C --> D",
      ": AREA Other - PATH : D:\\OTHER\\",
      ": *** End of filedivision",
      ": AREA Two slashes - PATH : \\\\",
      ": AREA Slash and letter - PATH : \\X",
      "+ Found 4 fileareas",
  };
  EXPECT_EQ(env.messages(), expected);
}

// Records are as long as the first one says: 1120 bytes from DOS and OS/2,
// 1248 from the UNIX build, whose division records (and areas without a
// download path) have the download path "/", and which writes relative paths
// absolute with a doubled slash.
TEST(AreaDatV2, RecordsAreAsLongAsTheFirstOneSays) {
  for (Build build : {Build::kDosOs2, Build::kUnix}) {
    SCOPED_TRACE(build == Build::kUnix ? "UNIX" : "DOS and OS/2");
    // Made anew for each build, since the expected list and log hold the areas and lines of one
    // build only.
    UnitTestEnv env;
    DEBUG_V = "1";
    const std::string no_path = build == Build::kUnix ? "/" : "\\";
    std::string path = env.write(
        "AREA.DAT",
        fixtures::division_begin_v2("Spool", "Unchecked files", build) +
            area_v2_record("Uncheck", "//var/max/spool/file/uncheck/", "", build) +
            area_v2_record("No download path", no_path, "", build) +
            fixtures::division_end_v2("", build) +
            area_v2_record("Other", "/var/max/files/", "/var/max/lists/other.bbs", build));

    EXPECT_EQ(tly_read_area_dat_v2(path), 2);
    const std::vector<area_rec> expected_areas = {
        {"//VAR/MAX/SPOOL/FILE/UNCHECK/", "", "Uncheck"},
        {"/VAR/MAX/FILES/", "/VAR/MAX/LISTS/OTHER.BBS", "Other"},
    };
    EXPECT_EQ(area_list.elems, expected_areas);
    // The end of the division is logged twice: the area without download path is reported like an
    // end record, and the real end record follows. That area is therefore missing from the count
    // of 2.
    const std::vector<std::string> expected = {
        "+ Reading Maximus V2.xx-File " + path,
        ": *** Filedivision : Spool (Unchecked files)",
        ": AREA Uncheck - PATH : //VAR/MAX/SPOOL/FILE/UNCHECK/",
        ": *** End of filedivision",
        ": *** End of filedivision",
        ": AREA Other - PATH : /VAR/MAX/FILES/",
        "+ Found 2 fileareas",
    };
    EXPECT_EQ(env.messages(), expected);
  }
}

TEST(AreaDatV2, WithoutDebugOnlyTheReadingAndTheCountAreLogged) {
  UnitTestEnv env;
  std::string path = env.write("AREA.DAT", sample_area_file());
  // The translation must work without DEBUG too: the areas are the same as in the first test, only
  // the TRANS, AREA and division lines are gone.
  uti_add_to_list(translist, std::string("CD"));

  EXPECT_EQ(tly_read_area_dat_v2(path), 4);
  EXPECT_EQ(area_list.elems, kSampleAreas);
  std::vector<std::string> expected = {"+ Reading Maximus V2.xx-File " + path,
                                       "+ Found 4 fileareas"};
  EXPECT_EQ(env.messages(), expected);
}

TEST(AreaDatV2, EmptyAndMissingFilesGiveNoAreas) {
  UnitTestEnv env;
  std::string empty = env.write("EMPTY.DAT", "");
  EXPECT_EQ(tly_read_area_dat_v2(empty), 0);
  std::string missing = empty + ".MISSING";
  EXPECT_EQ(tly_read_area_dat_v2(missing), 0);
  EXPECT_TRUE(area_list.empty());

  // Two lines per call: a missing file gets an error line in place of the "Reading" line, but the
  // count of 0 is still logged.
  std::vector<std::string> messages = env.messages();
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0], "+ Reading Maximus V2.xx-File " + empty);
  EXPECT_EQ(messages[1], "+ Found 0 fileareas");
  EXPECT_EQ(messages[2].rfind("- " + missing + ": ", 0), 0u) << messages[2];
  EXPECT_EQ(messages[3], "+ Found 0 fileareas");
}

// Texts without terminator end with their field; an incomplete last record
// is not used.
TEST(AreaDatV2, BadRecordsAreReadOnlyAsFarAsTheyGo) {
  UnitTestEnv env;
  std::string unterminated(fixtures::kAreaRecordSize, 'a');
  // The length has to be set by hand, or the fill bytes would be read as 0x6161, a record of 24929
  // bytes.
  fixtures::put_u16(unterminated, fixtures::kAreaLengthOffset, fixtures::kAreaRecordSize);
  // 700 bytes are less than a record of either build, so this tail must add no area.
  std::string incomplete = area_v2_record("Cut", "C:\\CUT\\", "").substr(0, 700);
  std::string path = env.write("AREA.DAT", unterminated + incomplete);

  EXPECT_EQ(tly_read_area_dat_v2(path), 1);
  ASSERT_EQ(area_list.elems.size(), 1u);
  // With no terminator in the record, each text stops at its field's limit. The name stays
  // lower-case, the two paths are upper-cased.
  EXPECT_EQ(area_list.elems[0].name, std::string(390, 'a'));
  EXPECT_EQ(area_list.elems[0].path, std::string(240, 'A'));
  EXPECT_EQ(area_list.elems[0].filesbbs, std::string(80, 'A'));
}

}  // namespace
