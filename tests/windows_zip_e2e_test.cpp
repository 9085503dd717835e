// The Windows zip as a new user meets it: unpacked into a fresh folder, its
// run-example.cmd run by Wine's cmd at the example test's fixed time. The
// copy of the example it makes must hold every file of tests/expected/example,
// as after the Linux run, and Wine's own drive C: gets none of the example's
// files. Runs when TLY_WINDOWS_ZIP names a win64 zip (.ci/run packs one with
// packaging/windows-zip.sh); keep a wineserver running, as for TLY32_EXE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace fs = std::filesystem;

namespace {

std::string windows_zip() {
  const char* zip = std::getenv("TLY_WINDOWS_ZIP");
  return zip != nullptr ? zip : "";
}

std::string folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// `text` with each path below `windows_dir` (a Windows path, up to a blank,
// quote, parenthesis or line end) written as the Linux test's expected files
// write the copy's host paths: @SYS@, then the rest with slashes.
std::string with_sys_paths(std::string text, const std::string& windows_dir) {
  for (size_t at; (at = text.find(windows_dir + "\\")) != std::string::npos;) {
    text.replace(at, windows_dir.size(), "@SYS@");
    for (size_t i = at + 5;
         i < text.size() && std::string(" ')\r\n").find(text[i]) == std::string::npos; ++i) {
      if (text[i] == '\\') text[i] = '/';
    }
  }
  return text;
}

// Every file below `dir` (none when it is not there).
std::set<std::string> files_if_any(const std::string& dir) {
  if (!e2e::exists(dir)) return {};
  const std::vector<std::string> files = e2e::files_below(dir);
  return {files.begin(), files.end()};
}

class WindowsZipE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (windows_zip().empty()) GTEST_SKIP() << "TLY_WINDOWS_ZIP names no Windows zip";
    ASSERT_TRUE(e2e::exists(windows_zip())) << windows_zip();
    ASSERT_EQ(
        e2e::run("unzip", {"-q", windows_zip(), "-d", unpacked_.path()}, unpacked_.path()).status,
        0);
  }

  e2e::TempDir unpacked_;
};

TEST_F(WindowsZipE2E, HoldsTheProgramsTheTextsAndTheExample) {
  for (const char* program : {"tly2.exe", "tly32.exe"})
    EXPECT_TRUE(e2e::exists(unpacked_.file(program))) << program;
  // The texts with CR LF: README.txt and LICENSE.txt are the sources' files.
  const std::string source = TLY_SOURCE_DIR;
  for (const char* text : {"README.txt", "LICENSE.txt", "tly.txt", "run-example.cmd"}) {
    const std::string bytes = e2e::read_file(unpacked_.file(text));
    ASSERT_NE(bytes, "<missing>") << text;
    EXPECT_EQ(bytes, e2e::crlf(e2e::lines_of(bytes))) << text << ": every line ends with CR LF";
  }
  EXPECT_EQ(e2e::lines_of(e2e::read_file(unpacked_.file("README.txt"))),
            e2e::lines_of(e2e::read_file(source + "/README.md")));
  EXPECT_EQ(e2e::lines_of(e2e::read_file(unpacked_.file("LICENSE.txt"))),
            e2e::lines_of(e2e::read_file(source + "/LICENSE")));
  EXPECT_NE(e2e::read_file(unpacked_.file("tly.txt")).find("TLY_DRIVE_A"), std::string::npos);
  // The example byte for byte.
  const std::vector<std::string> example = e2e::files_below(source + "/examples/bbs");
  EXPECT_EQ(e2e::files_below(unpacked_.file("examples/bbs")), example);
  for (const std::string& relative : example) {
    EXPECT_EQ(e2e::read_file(unpacked_.file("examples/bbs/" + relative)),
              e2e::read_file(source + "/examples/bbs/" + relative))
        << relative;
  }
}

TEST_F(WindowsZipE2E, RunExampleLeavesTheExpectedFilesInItsCopy) {
  const std::string drive_c = e2e::wine_prefix() + "/drive_c";
  const std::set<std::string> before = files_if_any(drive_c);
  const std::string wine = std::getenv("TLY_WINE") != nullptr ? std::getenv("TLY_WINE") : "wine";
  // As the Linux example test runs it: at a fixed time in UTC. The
  // wineserver keeps the real clock (see e2e::run).
  const e2e::RunResult said = e2e::run(
      "/usr/bin/faketime", {"-f", "2026-12-16 03:00:00", wine, "cmd", "/c", "run-example.cmd"},
      unpacked_.path(),
      {{"TZ", "UTC0"}, {"WINEDEBUG", "-all"}, {"FAKETIME_SKIP_CMDS", "wineserver,wineserver64"}});
  EXPECT_EQ(said.status, 0) << said.output;

  // The copy beside run-example.cmd, named as Windows names it.
  const std::string copy = unpacked_.file("tly-example");
  std::string windows_copy = e2e::run("winepath", {"-w", copy}, unpacked_.path()).output;
  while (!windows_copy.empty() && std::isspace(static_cast<unsigned char>(windows_copy.back())))
    windows_copy.pop_back();
  ASSERT_FALSE(windows_copy.empty());
  EXPECT_NE(said.output.find("Results under " + windows_copy + ":"), std::string::npos)
      << said.output;
  // The four jobs in turn, each with the status of the Linux test's runs.
  std::vector<std::string> jobs;
  for (const std::string& line : e2e::lines_of(said.output)) {
    if (line.rfind("== ", 0) == 0) jobs.push_back(line);
  }
  EXPECT_EQ(jobs, (std::vector<std::string>{"== tly32 -i", "== exit status 1", "== tly32 -m -b",
                                            "== exit status 1", "== tly32 -cbulletin.cfg -b",
                                            "== exit status 1", "== tly32 -cweb.cfg -b",
                                            "== exit status 1"}))
      << said.output;

  // Every expected file as the Linux run leaves it; the program's log names
  // the copy's files by their Windows paths.
  const std::string expected = std::string(TLY_SOURCE_DIR) + "/tests/expected/example";
  int compared = 0;
  for (const std::string& relative : e2e::files_below(expected)) {
    EXPECT_EQ(with_sys_paths(e2e::read_file(copy + "/" + relative), windows_copy),
              e2e::read_file(expected + "/" + relative))
        << relative;
    ++compared;
  }
  EXPECT_EQ(compared, 17);
  EXPECT_FALSE(e2e::exists(copy + "/FILES/UTIL/FILESFILES.NEW"));

  // Wine's C: stays as it was but for Wine's own files: none of the
  // example's names and nothing the runs write appeared there.
  std::set<std::string> example_names = {"LASTRUN.DAT", "EXEC.LOG", "TLY-EXAMPLE"};
  for (const std::string& dir : {std::string(TLY_SOURCE_DIR) + "/examples/bbs", expected}) {
    for (const std::string& relative : e2e::files_below(dir))
      example_names.insert(folded(fs::path(relative).filename().string()));
  }
  for (const std::string& relative : files_if_any(drive_c)) {
    if (before.count(relative) != 0) continue;
    bool example_file = false;
    for (const auto& part : fs::path(relative)) {
      const std::string name = folded(part.string());
      example_file =
          example_file || example_names.count(name) != 0 || name.rfind(".TLY-NEW", 0) == 0;
    }
    EXPECT_FALSE(example_file) << "drive C: got " << relative;
  }
}

}  // namespace
