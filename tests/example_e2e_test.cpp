// The example BBS, run as the README's command runs it (maintenance, then
// counting with the list, then the bulletin and the web page), at a fixed time: every file it
// leaves is compared with the expected one.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_util.h"

namespace fs = std::filesystem;

TEST(ExampleE2E, NightlyJobLeavesTheExpectedFiles) {
  TLY_SKIP_WITHOUT_FAKETIME();
  const std::string source = TLY_SOURCE_DIR;
  e2e::TempDir dir;
  fs::copy(source + "/examples/bbs", dir.path(), fs::copy_options::recursive);
  const std::vector<std::pair<std::string, std::string>> env = {{"TLY_DRIVE_C", dir.path()},
                                                                {"TZ", "UTC0"}};
  const std::vector<std::vector<std::string>> runs = {
      {"-i"}, {"-m", "-b"}, {"-cbulletin.cfg", "-b"}, {"-cweb.cfg", "-b"}};
  for (const auto& args : runs) {
    std::vector<std::string> command = {"-f", "2026-12-16 03:00:00", e2e::tly32_exe()};
    command.insert(command.end(), args.begin(), args.end());
    EXPECT_EQ(e2e::run("/usr/bin/faketime", command, dir.path(), env).status, 1) << args[0];
  }

  const std::string expected = source + "/tests/expected/example";
  int compared = 0;
  for (const std::string& relative : e2e::files_below(expected)) {
    // The program's log names the files by their host paths, below the
    // copy's folder: @SYS@ in the expected log.
    std::string written = e2e::read_file(dir.file(relative));
    for (size_t at; (at = written.find(dir.path())) != std::string::npos;)
      written.replace(at, dir.path().size(), "@SYS@");
    EXPECT_EQ(written, e2e::read_file(expected + "/" + relative)) << relative;
    ++compared;
  }
  EXPECT_EQ(compared, 17);
  // The new files beside the catalogues were removed again.
  EXPECT_FALSE(e2e::exists(dir.file("FILES/UTIL/FILESFILES.NEW")));

  // The BBSes' own MECCA compiles both lists without a complaint.
  for (const std::string& mecca : e2e::mecca_compilers()) {
    for (const char* list : {"MAX/BESTDL", "MAX/BESTFULL"}) {
      std::filesystem::remove(dir.file(std::string(list) + ".bbs"));
      const std::string said = e2e::mecca_compile(mecca, dir.file(std::string(list) + ".MEC"));
      EXPECT_NE(said.find("Done!"), std::string::npos) << mecca << " " << list << "\n" << said;
      EXPECT_EQ(said.find("rror"), std::string::npos) << mecca << " " << list << "\n" << said;
      EXPECT_EQ(said.find("Warning"), std::string::npos) << mecca << " " << list << "\n" << said;
      EXPECT_TRUE(e2e::exists(dir.file(std::string(list) + ".bbs"))) << mecca << " " << list;
    }
  }
}
