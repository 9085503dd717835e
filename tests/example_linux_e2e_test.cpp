// The Linux example system (Maximus/UNIX with binkd), run as the README's
// command runs it (maintenance, then counting with the list) at a fixed
// time: every file it leaves is compared with the expected one.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_util.h"

namespace fs = std::filesystem;

TEST(ExampleLinuxE2E, NightlyJobLeavesTheExpectedFiles) {
  TLY_SKIP_WITHOUT_FAKETIME();
  const std::string source = TLY_SOURCE_DIR;
  e2e::TempDir dir;
  fs::copy(source + "/examples/linux", dir.path(), fs::copy_options::recursive);
  // binkd names the files it sent by their absolute paths: the example's
  // log holds @SYS@ for the system directory, wherever the copy lies.
  std::string binkd = e2e::read_file(dir.file("log/binkd.log"));
  for (size_t at; (at = binkd.find("@SYS@")) != std::string::npos;)
    binkd.replace(at, 5, dir.path());
  e2e::write_file(dir.file("log/binkd.log"), binkd);

  const std::vector<std::vector<std::string>> runs = {{"-i"}, {"-m", "-b"}};
  for (const auto& args : runs) {
    std::vector<std::string> command = {"-f", "2026-12-16 03:00:00", e2e::tly2_exe()};
    command.insert(command.end(), args.begin(), args.end());
    EXPECT_EQ(e2e::run("/usr/bin/faketime", command, dir.path(), {{"TZ", "UTC0"}}).status, 1)
        << args[0];
  }

  const std::string expected = source + "/tests/expected/example-linux";
  int compared = 0;
  for (const std::string& relative : e2e::files_below(expected)) {
    EXPECT_EQ(e2e::read_file(dir.file(relative)), e2e::read_file(expected + "/" + relative))
        << relative;
    ++compared;
  }
  EXPECT_EQ(compared, 12);

  // The BBSes' own MECCA compiles the list into misc/bestdl.bbs, the file
  // the BBS opens for "misc/bestdl".
  for (const std::string& mecca : e2e::mecca_compilers()) {
    std::filesystem::remove(dir.file("misc/bestdl.bbs"));
    const std::string said = e2e::mecca_compile(mecca, dir.file("misc/bestdl.mec"));
    EXPECT_NE(said.find("Done!"), std::string::npos) << mecca << "\n" << said;
    EXPECT_EQ(said.find("rror"), std::string::npos) << mecca << "\n" << said;
    EXPECT_EQ(said.find("Warning"), std::string::npos) << mecca << "\n" << said;
    EXPECT_TRUE(e2e::exists(dir.file("misc/bestdl.bbs"))) << mecca;
  }
}
