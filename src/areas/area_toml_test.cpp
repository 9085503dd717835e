#include <gtest/gtest.h>

#include "areas/area_list.h"
#include "areas/area_test_env.h"
#include "common/text.h"
#include "config/config.h"
#include "fixtures/fixtures.h"

namespace {

using fixtures::RevivalArea;
using fixtures::RevivalDivision;

std::string upper(std::string text) {
  uti_strupr(text);
  return text;
}

// A revival system under the test's directory: its maximus.toml (returned)
// and, when `areas` is not null, its areas.toml.
std::string write_system(const UnitTestEnv& env, const std::string& maximus_toml,
                         const std::string* areas) {
  if (areas != nullptr) env.write(std::string("max/") + fixtures::kRevivalAreasToml, *areas);
  return env.write(std::string("max/") + fixtures::kRevivalMaximusToml, maximus_toml);
}

// The BBS lists each division with its areas (key.name, the division's key
// matched without regard to case), then the areas outside divisions; an area
// of an unknown division is none, nor is one without download folder.
TEST(AreaToml, ReadsTheAreasAsTheBbsListsThem) {
  UnitTestEnv env;
  DEBUG_V = "1";
  const std::string sys = env.path("max");
  const std::string areas = fixtures::revival_areas_toml(
      {
          {"util", "Utilities", "\x1B[1mTools\x1B[0m \xB0\xB1"},
          {"util.dos", "DOS", "DOS tools"},
      },
      {
          {"top", "", "files/top", "", "Caf\x82 files"},
          {"unzip", "util", "files/unzip", ""},
          {"pkz", "UTIL.DOS", "/srv/pkz/", "lists/pkz.bbs"},
          {"lost", "games", "files/lost", ""},
          {"abs", "", "/srv/abs", "/srv/lists/abs.bbs"},
          {"nopath", "", "", ""},
      });
  std::string maximus = write_system(env, fixtures::revival_maximus_toml(sys), &areas);

  EXPECT_EQ(tly_read_area_toml(maximus), 4);
  const std::string up = upper(sys);
  const std::vector<area_rec> expected_areas = {
      {up + "/FILES/UNZIP/", up + "/FILES/UNZIP/FILES.BBS", "util.unzip"},
      {"/SRV/PKZ/", up + "/LISTS/PKZ.BBS", "util.dos.pkz"},
      {up + "/FILES/TOP/", up + "/FILES/TOP/FILES.BBS", "top"},
      {"/SRV/ABS/", "/SRV/LISTS/ABS.BBS", "abs"},
  };
  EXPECT_EQ(area_list.elems, expected_areas);
  EXPECT_EQ(area_list.akt, 0u);
  const std::vector<std::string> expected = {
      "+ Reading Maximus TOML-File " + maximus,
      "+ Reading Maximus TOML-File " + sys + "/config/areas/file/areas.toml",
      ": *** Filedivision : util (\x1B[1mTools\x1B[0m \xB0\xB1)",
      ": AREA util.unzip - PATH : " + up + "/FILES/UNZIP/",
      ": *** End of filedivision",
      ": *** Filedivision : util.dos (DOS tools)",
      ": AREA util.dos.pkz - PATH : /SRV/PKZ/",
      ": *** End of filedivision",
      ": AREA top - PATH : " + up + "/FILES/TOP/",
      ": AREA abs - PATH : /SRV/ABS/",
      "+ Found 4 fileareas",
  };
  EXPECT_EQ(env.messages(), expected);
}

// Values the BBS does not take for areas count as none: no list of areas
// gives no areas, a division key of another kind is the empty key.
TEST(AreaToml, ValuesOfAnotherKindCountAsNone) {
  struct {
    std::string areas;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"area = \"files\"", {}},
      {"[area]\nname = \"a\"\ndownload = \"a\"", {}},
      {"[[area]]\nname = 5\ndownload = \"a\"\ndivision = 7", {""}},
      {"division = 1\n[[area]]\nname = \"a\"\ndownload = \"a\"\n[[area]]\nname = \"b\"\ndownload = "
       "\"b\"\ndivision = \"d\"",
       {"a"}},
      {"[[division]]\nkey = 3\n[[area]]\nname = \"a\"\ndownload = \"a\"", {"a", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.areas);
    UnitTestEnv env;
    std::string maximus =
        write_system(env, fixtures::revival_maximus_toml(env.path("max")), &c.areas);
    EXPECT_EQ(tly_read_area_toml(maximus), static_cast<int>(c.names.size()));
    std::vector<std::string> names;
    for (const area_rec& a : area_list.elems) names.push_back(a.name);
    EXPECT_EQ(names, c.names);
  }
}

// A file that cannot be read, or that the BBS's loader would refuse, leaves
// the run without areas: reported with file, line and column, -1.
TEST(AreaToml, FilesTheBbsCannotUseAreReportedAndGiveNoAreas) {
  const std::string areas_ok = fixtures::revival_areas_toml({}, {{"a", "", "files/a", ""}});
  const std::string maximus_ok = "sys_path = \"SYS\"\n";
  const std::string refused = areas_ok + "types = [\n  \"CD\"]\n";
  struct {
    std::string maximus;  // "SYS" stands for the system directory
    const std::string* areas;
    std::string message;  // "MAXIMUS" and "AREAS" stand for the files' paths
  } cases[] = {
      {"", &areas_ok, "- File MAXIMUS names no sys_path"},
      {"sys_path = 5", &areas_ok, "- File MAXIMUS names no sys_path"},
      {"[paths]\nsys_path = \"SYS\"", &areas_ok, "- File MAXIMUS names no sys_path"},
      {"# the system\nsys_path = 'SYS'", &areas_ok,
       "- File MAXIMUS, line 2, column 12: strings are written in double quotes"},
      {maximus_ok, nullptr, "- AREAS: "},
      {maximus_ok, &refused, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maximus);
    UnitTestEnv env;
    const std::string sys = env.path("max");
    std::string maximus_text = c.maximus;
    size_t at = maximus_text.find("SYS");
    if (at != std::string::npos) maximus_text.replace(at, 3, sys);
    std::string maximus = write_system(env, maximus_text, c.areas);
    const std::string areas = sys + "/config/areas/file/areas.toml";

    EXPECT_EQ(tly_read_area_toml(maximus), -1);
    EXPECT_TRUE(area_list.empty());
    std::string message = c.message.empty()
                              ? "- File AREAS, line 13, column 10: an array holds strings, "
                                "numbers or { } tables, on one line"
                              : c.message;
    for (const auto& [word, path] :
         {std::pair<std::string, std::string>{"MAXIMUS", maximus}, {"AREAS", areas}}) {
      at = message.find(word);
      if (at != std::string::npos) message.replace(at, word.size(), path);
    }
    std::vector<std::string> messages = env.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().substr(0, message.size()), message);
    EXPECT_EQ(messages.back().find("fileareas"), std::string::npos);
  }
}

}  // namespace
