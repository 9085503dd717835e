/*
 * Checks the search for rotated logs step by step, with tables of cases run in a loop: which
 * folder, patterns or file a setting gives, which names match, and how matched files are ordered.
 * These tests work on names and made-up times alone. The last one writes files and runs
 * rdl_find_rotated over them, so that listing, file status, matching and ordering are tried
 * together.
 */
#include "logscan/rotated_logs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit_test_env.h"

namespace {

// Makes a list comparable with one string of the table: a single space between the texts, none at
// the ends, and "" for an empty list.
std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += (all.empty() ? "" : " ") + text;
  return all;
}

TEST(RotatedNames, WhereAndUnderWhichNamesTheSettingLooks) {
  const struct {
    const char* logfile;
    const char* setting;
    // Handed in by the table instead of asked from the disk, so `log/old` counts as a folder here
    // though none exists.
    bool is_folder;
    const char* folder;
    // The expected patterns as joined() writes them, in their order.
    const char* patterns;
    const char* file;
  } cases[] = {
      {"log/max.log", "", false, "log/", "max.log.# max.log-*", ""},
      {"MAX.LOG", "", false, "", "MAX.LOG.# MAX.LOG-*", ""},
      {"C:\\MAX\\LOG\\MAX.LOG", "", false, "C:\\MAX\\LOG\\", "MAX.LOG.# MAX.LOG-*", ""},
      {"log/max.log", "0", false, "", "", ""},
      {"log/max.log", "0 none", false, "", "", ""},
      // olddir: a folder, by its separator or because it is one.
      {"log/max.log", "log/old/", false, "log/old/", "max.log.# max.log-*", ""},
      {"log/max.log", "log/old", true, "log/old/", "max.log.# max.log-*", ""},
      {"C:\\MAX\\LOG\\MAX.LOG", "D:\\OLD\\", false, "D:\\OLD\\", "MAX.LOG.# MAX.LOG-*", ""},
      // dateformat and extension: a pattern.
      {"log/max.log", "log/max.log.*", false, "log/", "max.log.*", ""},
      {"log/max.log", "log/old/max.#.log", false, "log/old/", "max.#.log", ""},
      // A file, as it is named.
      {"log/max.log", "log/max.old", false, "", "", "log/max.old"},
      {"C:\\MAX\\LOG\\MAX.LOG", "C:\\MAX\\LOG\\MAX.OLD", false, "", "", "C:\\MAX\\LOG\\MAX.OLD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.logfile) + " / " + c.setting);
    const RotatedNames names = rdl_rotated_names(c.logfile, c.setting, c.is_folder);
    EXPECT_EQ(names.folder, c.folder);
    EXPECT_EQ(joined(names.patterns), c.patterns);
    EXPECT_EQ(names.file, c.file);
    // The strict dates belong to logrotate's own names, which are the rows with a `-*` pattern. A
    // pattern from the setting, such as `max.log.*`, must leave the flag false.
    EXPECT_EQ(names.digit_dates, std::string(c.patterns).find("max.log-*") != std::string::npos ||
                                     std::string(c.patterns).find("MAX.LOG-*") != std::string::npos);
  }
}

TEST(RotatedNames, WhichNamesOfAFolderMatch) {
  // Without a setting there are two patterns: index 0 is the numbered one, index 1 the dated one.
  const RotatedNames beside = rdl_rotated_names("log/max.log", "", false);
  // A `*` from the setting, so its key may be any text; `max.log` still fails, as it is shorter
  // than the prefix `max.log.`.
  const RotatedNames dated = rdl_rotated_names("log/max.log", "log/max.log.*", false);
  // Here the placeholder has text on both sides: `max.3.log.gz` loses its `.gz`, then the prefix
  // `max.` and the suffix `.log`, which leaves the key "3".
  const RotatedNames extension = rdl_rotated_names("log/max.log", "log/max.#.log", false);
  const RotatedNames odd = rdl_rotated_names("log/max#1.log", "", false);
  const struct {
    const RotatedNames* names;
    const char* name;
    bool matches;
    // From here on the columns are looked at only in rows that match; the others hold fillers.
    size_t pattern;
    const char* key;
    bool compressed;
  } cases[] = {
      {&beside, "max.log.1", true, 0, "1", false},
      {&beside, "max.log.14.gz", true, 0, "14", true},
      {&beside, "MAX.LOG.2.GZ", true, 0, "2", true},
      {&beside, "max.log-20261210", true, 1, "20261210", false},
      {&beside, "max.log-2026121003.gz", true, 1, "2026121003", true},
      {&beside, "max.log", false, 0, "", false},
      {&beside, "max.log.", false, 0, "", false},
      {&beside, "max.log.gz", false, 0, "", false},
      {&beside, "max.log.1.bz2", false, 0, "", false},
      {&beside, "max.log.old", false, 0, "", false},
      {&beside, "max.log-old", false, 0, "", false},
      {&beside, "max.snp", false, 0, "", false},
      {&beside, "binkd.log.1", false, 0, "", false},
      {&beside, "xmax.log.1", false, 0, "", false},
      {&dated, "max.log.2026-12-10", true, 0, "2026-12-10", false},
      {&dated, "max.log.2026-12-10.gz", true, 0, "2026-12-10", true},
      {&dated, "max.log", false, 0, "", false},
      {&extension, "max.3.log.gz", true, 0, "3", true},
      {&extension, "max.x.log", false, 0, "", false},
      // A `#` in the log's own name is no placeholder.
      {&odd, "max#1.log.3", true, 0, "3", false},
      {&odd, "max#1.log-20261210", true, 1, "20261210", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RotatedFile file;
    // Asserted rather than expected: after a wrong answer the fields of `file` would say nothing.
    ASSERT_EQ(rdl_match_rotated(*c.names, c.name, &file), c.matches);
    if (!c.matches) continue;
    // The name is kept as the folder spells it, `.gz` included, because the path is built from it.
    EXPECT_EQ(file.name, c.name);
    EXPECT_EQ(file.pattern, c.pattern);
    EXPECT_EQ(file.key, c.key);
    EXPECT_EQ(file.compressed, c.compressed);
  }
}

TEST(RotatedNames, NewestFirst) {
  const RotatedNames beside = rdl_rotated_names("max.log", "", false);
  const struct {
    const char* name;
    // Rows with a single pattern give all files the same time, so the names alone must order them.
    // Rows with two patterns use the times: 300 against 100 puts the dated files first, 400
    // against 350 the numbered ones.
    std::vector<std::pair<const char*, int64_t>> files;  // name, time
    const char* newest_first;
  } cases[] = {
      {"numbers by value",
       {{"max.log.10.gz", 1}, {"max.log.2.gz", 1}, {"max.log.1", 1}, {"max.log.9.gz", 1}},
       "max.log.1 max.log.2.gz max.log.9.gz max.log.10.gz"},
      {"dates the latest first",
       {{"max.log-20261209.gz", 1}, {"max.log-20261211", 1}, {"max.log-20261210.gz", 1}},
       "max.log-20261211 max.log-20261210.gz max.log-20261209.gz"},
      {"a compression that did not finish",
       {{"max.log.2.gz", 1}, {"max.log.1.gz", 1}, {"max.log.1", 1}},
       "max.log.1 max.log.2.gz"},
      {"numbered kept from before dateext",
       {{"max.log.1.gz", 100}, {"max.log-20261211.gz", 300}, {"max.log.2.gz", 50}},
       "max.log-20261211.gz max.log.1.gz max.log.2.gz"},
      {"dated kept from before numbers",
       {{"max.log.1", 400}, {"max.log-20261211.gz", 300}, {"max.log-20261212.gz", 350}},
       "max.log.1 max.log-20261212.gz max.log-20261211.gz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RotatedFile> files;
    for (const auto& named : c.files) {
      RotatedFile file;
      ASSERT_TRUE(rdl_match_rotated(beside, named.first, &file));
      // Matching leaves the time unset; it is filled in here as rdl_find_rotated does from the
      // file status.
      file.mtime = named.second;
      files.push_back(file);
    }
    rdl_order_rotated(files);
    std::vector<std::string> names;
    for (const RotatedFile& file : files) names.push_back(file.name);
    // Comparing the whole list also shows that a file was dropped: of `max.log.1` and
    // `max.log.1.gz` just the plain one may be left.
    EXPECT_EQ(joined(names), c.newest_first);
  }
}

// The files are found through the host's folder listing, in any case, and
// only regular files count.
TEST(RotatedNames, FoundInTheFolder) {
  UnitTestEnv env;
  for (const char* name : {"log/max.log", "log/max.log.1", "log/max.log.2.gz", "log/max.log.3.gz",
                           "log/max.log-old", "log/binkd.log.1", "log/old/max.log.1.gz",
                           "log/old/max.log.2.gz", "log/max.log.2026-12-10.gz"})
    env.write(name, "x");
  // Makes `max.log.4` a folder. Its name matches as number 4, so its absence from the results
  // shows that folders are left out.
  env.write("log/max.log.4/inside", "a folder of that name");
  // Spelled in capitals while the files are in small letters: the names must match all the same
  // and come back as the folder holds them.
  const std::string log = env.path("log/MAX.LOG");
  const struct {
    std::string setting;
    // With `*` the keys compare as text, the greatest first: "3", "2026-12-10", "2", "1". Without
    // a setting, `max.log.2026-12-10.gz` is no number and `max.log-old` no date, so both are
    // missing there, yet `max.log-old` is found when named outright.
    std::vector<std::string> newest_first;
  } cases[] = {
      {"", {env.path("log/") + "max.log.1", env.path("log/") + "max.log.2.gz",
            env.path("log/") + "max.log.3.gz"}},
      {env.path("log/old"), {env.path("log/old") + "/max.log.1.gz",
                             env.path("log/old") + "/max.log.2.gz"}},
      // A pattern's `*` is a date: the lexically greatest the newest.
      {env.path("log/MAX.LOG.*"), {env.path("log/") + "max.log.3.gz",
                                   env.path("log/") + "max.log.2026-12-10.gz",
                                   env.path("log/") + "max.log.2.gz",
                                   env.path("log/") + "max.log.1"}},
      {env.path("log/max.log-old"), {env.path("log/max.log-old")}},
      {env.path("log/max.gone"), {}},
      {"0", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> found;
    // True is required for the missing `max.gone` and for "0" as well: finding nothing is a
    // success with an empty list.
    ASSERT_TRUE(rdl_find_rotated(log, c.setting, &found));
    EXPECT_EQ(found, c.newest_first);
  }
}

}  // namespace
