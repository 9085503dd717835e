/*
 * Looks up the area of a file and checks the result, the three output texts, the list's cursor and
 * the log. tly_get_filesbbs tries the directories of area_list first and turns to the file index
 * only when SEEK_MAX_V is set; the last test calls that index search directly. The area list, the
 * settings and the directory index kept between lookups are global, so the order of the steps
 * within a test matters.
 */
#include <gtest/gtest.h>

#include "areas/area_list.h"
#include "areas/area_test_env.h"
#include "config/config.h"
#include "fixtures/fixtures.h"

namespace {

using fixtures::area_v2_record;

// For a case with found 0 the three texts are not compared and may stay empty.
struct LookupCase {
  const char* path;
  int found;
  const char* filesbbs;
  const char* area;
  const char* areapath;
  // One past the matching area's position, or the size of the list when no area matches: with five
  // areas, a hit on the second leaves 2 and a miss leaves 5.
  size_t cursor;  // where the list's cursor stands afterwards
};

// Looks the case's path up: the outputs are filled only when it is found.
void expect_lookup(const LookupCase& c) {
  SCOPED_TRACE(c.path);
  // Marker texts, so that a lookup that clears or half fills its outputs on a miss is noticed.
  std::string filesbbs = "untouched", area = "untouched", areapath = "untouched";
  EXPECT_EQ(tly_get_filesbbs(c.path, filesbbs, area, areapath), c.found);
  EXPECT_EQ(filesbbs, c.found ? c.filesbbs : "untouched");
  EXPECT_EQ(area, c.found ? c.area : "untouched");
  EXPECT_EQ(areapath, c.found ? c.areapath : "untouched");
  EXPECT_EQ(area_list.akt, c.cursor);
}

TEST(GetFilesbbs, FindsTheFirstAreaWithTheFilesDirectory) {
  UnitTestEnv env;
  std::string area_dat = env.write(
      "AREA.DAT", area_v2_record("Files", "C:\\FILES\\", "") +
                      area_v2_record("Utils", "C:\\FILES\\UTILS\\", "C:\\CAT\\UTILS.BBS") +
                      area_v2_record("Shared", "c:\\files\\", "C:\\CAT\\SHARED.BBS") +
                      area_v2_record("No drive", "\\NODRIVE\\", "") +
                      area_v2_record("No slash", "C:\\NOSLASH", ""));
  // The cases below rely on all five areas and their positions, so the test stops here if the
  // reading went wrong.
  ASSERT_EQ(tly_read_area_dat_v2(area_dat), 5);

  // "Shared" has the same directory as "Files" once the reader has upper-cased it, and must never
  // be the answer, because the earlier area wins. A directory without a drive matches only an area
  // without one. A miss gives 0, not -1, as long as the host can tell that the folders are absent.
  const LookupCase cases[] = {
      {"C:\\FILES\\FOO.ZIP", 1, "C:\\FILES\\FILES.BBS", "Files", "C:\\FILES\\", 1},
      {"c:\\Files\\foo.zip", 1, "C:\\FILES\\FILES.BBS", "Files", "C:\\FILES\\", 1},
      {"C:\\FILES\\UTILS\\X.ZIP", 1, "C:\\CAT\\UTILS.BBS", "Utils", "C:\\FILES\\UTILS\\", 2},
      {"\\NODRIVE\\A.ZIP", 1, "\\NODRIVE\\FILES.BBS", "No drive", "\\NODRIVE\\", 4},
      // The last directory name of a path without a trailing backslash is
      // taken for a file name.
      {"C:\\A.ZIP", 1, "C:\\NOSLASHFILES.BBS", "No slash", "C:\\NOSLASH", 5},
      {"C:\\FILES\\SUB\\X.ZIP", 0, "", "", "", 5},
      {"D:\\NODRIVE\\A.ZIP", 0, "", "", "", 5},
      {"\\FILES\\FOO.ZIP", 0, "", "", "", 5},
  };
  for (const LookupCase& c : cases) expect_lookup(c);
  // SEEK_MAXFILES is off: nothing beyond the reader's two lines.
  EXPECT_EQ(env.messages().size(), 2u);
}

TEST(GetFilesbbs, LogsTheAreaWithDebugAndFollowsAListChangedByHand) {
  UnitTestEnv env;
  uti_add_to_list(area_list, area_rec{"C:\\ONE\\", "", "One"});
  // Needed after a change to the list by hand: it makes the next lookup rebuild the directory
  // index.
  tly_area_list_changed();
  std::string filesbbs, area, areapath;
  EXPECT_EQ(tly_get_filesbbs("C:\\ONE\\A.ZIP", filesbbs, area, areapath), 1);

  // The same number of areas, other contents, without notice.
  area_list.elems[0] = area_rec{"C:\\TWO\\", "C:\\TWO.BBS", "Two"};
  // Set only after the first lookup, which therefore logs no AREA line.
  DEBUG_V = "1";
  // The list's storage and size are unchanged, so the index still looks current. The miss is what
  // exposes the change: every stored path is compared, "C:\ONE\" no longer fits, and the index is
  // rebuilt.
  EXPECT_EQ(tly_get_filesbbs("C:\\ONE\\A.ZIP", filesbbs, area, areapath), 0);
  EXPECT_EQ(tly_get_filesbbs("C:\\TWO\\A.ZIP", filesbbs, area, areapath), 1);
  EXPECT_EQ(area, "Two");
  // The text behind PATH is the catalogue, not the area's directory. The lookup that missed logs
  // nothing.
  std::vector<std::string> expected = {": AREA Two - PATH : C:\\TWO.BBS"};
  EXPECT_EQ(env.messages(), expected);
}

TEST(SearchMaxfiles, FallsBackOnTheIndexWithSeekMaxfiles) {
  UnitTestEnv env;
  // The index names records of the 2.xx area file; the area list stays empty.
  AREA_DAT_V = env.write("AREA.DAT", fixtures::division_begin_v2("Div", "A division") +
                                         area_v2_record("Index area", "c:\\idx\\", "") +
                                         area_v2_record("Cat area", "C:\\CAT\\", "C:\\CAT\\L.BBS") +
                                         area_v2_record("Part", "C:\\PART\\", "").substr(0, 500));
  // The numbers are positions in the area file counted from 0, so 0 is the division, 3 the cut
  // record and 99 lies past the end. The seven bytes at the end are an incomplete index record.
  MAXFILES_V =
      env.write("MAXFILES.IDX",
                fixtures::idx_record("A.ZIP", 1) + fixtures::idx_record("LONGNAME1234", 2) +
                    fixtures::idx_record("lower.zip", 1) + fixtures::idx_record("PAST.ZIP", 99) +
                    fixtures::idx_record("PART.ZIP", 3) + fixtures::idx_record("DIV.ZIP", 0) +
                    std::string(7, 'X'));
  SEEK_MAX_V = "1";

  // The name looked up is upper-cased but the one in the index is not, so "lower.zip" is never
  // found. "A.Z" finds "A.ZIP", while a 13th character makes the long name miss. Record 0 is
  // accepted although it begins a division. The cursor stays 0 because the list is empty.
  const LookupCase cases[] = {
      // Texts from the area file as stored: no upper-casing.
      {"X:\\ELSE\\A.ZIP", 1, "c:\\idx\\FILES.BBS", "Index area", "c:\\idx\\", 0},
      {"X:\\ELSE\\a.zip", 1, "c:\\idx\\FILES.BBS", "Index area", "c:\\idx\\", 0},
      {"X:\\ELSE\\A.Z", 1, "c:\\idx\\FILES.BBS", "Index area", "c:\\idx\\", 0},
      {"X:\\ELSE\\LONGNAME1234", 1, "C:\\CAT\\L.BBS", "Cat area", "C:\\CAT\\", 0},
      {"X:\\ELSE\\LONGNAME12345", 0, "", "", "", 0},
      {"X:\\ELSE\\LOWER.ZIP", 0, "", "", "", 0},
      {"X:\\ELSE\\PAST.ZIP", 0, "", "", "", 0},
      {"X:\\ELSE\\PART.ZIP", 0, "", "", "", 0},
      {"X:\\ELSE\\DIV.ZIP", 1, "\\FILES.BBS", "Div", "\\", 0},
  };
  for (const LookupCase& c : cases) expect_lookup(c);
  // Both messages for every lookup, found or not, DEBUG off.
  std::vector<std::string> messages = env.messages();
  // Nine lookups give 18 lines; a further line, such as an error for the cut record, would fail
  // here.
  ASSERT_EQ(messages.size(), 2 * std::size(cases));
  EXPECT_EQ(messages[0], ": Path 'X:\\ELSE\\' is not a Filearea-Path");
  EXPECT_EQ(messages[1], ": Searching with Index '" + MAXFILES_V + "'");
}

TEST(SearchMaxfiles, MissingIndexOrAreaFileIsReportedAndNotFound) {
  UnitTestEnv env;
  std::string filesbbs, area, areapath;
  MAXFILES_V = env.write("MAXFILES.IDX", fixtures::idx_record("A.ZIP", 0)) + ".MISSING";
  AREA_DAT_V = env.write("AREA.DAT", area_v2_record("A", "C:\\A\\", ""));
  EXPECT_EQ(tly_search_maxfiles_v2("A.ZIP", filesbbs, area, areapath), 0);
  // Cuts off the eight characters of ".MISSING", so the index exists again and the second search
  // gets as far as the area file, which is now the missing one.
  MAXFILES_V.resize(MAXFILES_V.size() - 8);
  AREA_DAT_V += ".MISSING";
  EXPECT_EQ(tly_search_maxfiles_v2("A.ZIP", filesbbs, area, areapath), 0);

  std::vector<std::string> messages = env.messages();
  ASSERT_EQ(messages.size(), 2u);
  // The suffix is added again because MAXFILES_V was shortened after the first search. Only the
  // start is compared, as the reason behind it is the system's text.
  EXPECT_EQ(messages[0].rfind("- " + MAXFILES_V + ".MISSING: ", 0), 0u) << messages[0];
  EXPECT_EQ(messages[1].rfind("- " + AREA_DAT_V + ": ", 0), 0u) << messages[1];
}

}  // namespace
