// The manual page and the example configuration keep up with the keywords
// the configuration reader knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/text.h"
#include "config/config.h"
#include "e2e_util.h"

namespace {

std::string source(const std::string& relative) {
  return e2e::read_file(std::string(TLY_SOURCE_DIR) + "/" + relative);
}

// Keywords the manual page documents: ".TP" followed by ".B KEYWORD" inside
// the CONFIGURATION section; counted, so that a keyword documented twice shows.
std::map<std::string, int> manual_keywords() {
  std::map<std::string, int> found;
  std::vector<std::string> lines = e2e::lines_of(source("doc/tly.1"));
  bool in_section = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".SH ", 0) == 0) in_section = lines[i] == ".SH CONFIGURATION";
    if (in_section && lines[i] == ".TP" && i + 1 < lines.size() &&
        lines[i + 1].rfind(".B ", 0) == 0) {
      ++found[lines[i + 1].substr(3)];
    }
  }
  return found;
}

// Keywords the example configuration uses: the first word of every line that
// is not empty or a comment.
std::set<std::string> example_keywords(const std::string& path) {
  std::set<std::string> found;
  for (std::string line : e2e::lines_of(source(path))) {
    uti_dellblank(line);
    if (line.empty() || line[0] == '%') continue;
    std::string word = line.substr(0, line.find_first_of(" \t"));
    uti_strupr(word);
    found.insert(word);
  }
  return found;
}

}  // namespace

TEST(DocsTest, ManualAndExampleNameEveryKeyword) {
  std::vector<std::string> known = tly_config_keywords();
  std::set<std::string> known_set(known.begin(), known.end());
  ASSERT_EQ(known_set.size(), 47u);

  std::map<std::string, int> manual = manual_keywords();
  std::set<std::string> manual_set;
  for (const auto& [keyword, count] : manual) {
    EXPECT_EQ(count, 1) << keyword << " is documented " << count << " times";
    manual_set.insert(keyword);
  }
  EXPECT_EQ(manual_set, known_set);
  EXPECT_EQ(example_keywords("examples/bbs/tly.cfg"), known_set);
}

TEST(DocsTest, ExampleConfigurationsRead) {
  e2e::TempDir dir;
  e2e::ScopedCwd cwd(dir.path());
  for (const char* name : {"bbs/tly.cfg", "bbs/bulletin.cfg", "bbs/web.cfg", "linux/tly.cfg"}) {
    std::string path = std::string(TLY_SOURCE_DIR) + "/examples/" + name;
    std::set<std::string> used = example_keywords(std::string("examples/") + name);
    ASSERT_EQ(tly_read_configfile(path), 1) << name;
    // Every line took effect: no keyword that the reader does not know.
    std::vector<std::string> known = tly_config_keywords();
    for (const std::string& word : used) {
      EXPECT_NE(std::find(known.begin(), known.end(), word), known.end()) << name << ": " << word;
    }
  }
}

TEST(DocsTest, ExampleBinaryFilesMatchTheirSources) {
  e2e::TempDir dir;
  struct Built {
    const char* kind;
    const char* source;
    const char* committed;
  } files[] = {{"v2", "bbs/MAX/AREA.TXT", "bbs/MAX/AREA.DAT"},
               {"idx", "bbs/MAX/MAXFILES.TXT", "bbs/MAX/MAXFILES.IDX"},
               {"v3unix", "linux/etc/farea.txt", "linux/etc/farea.dat"}};
  for (const Built& f : files) {
    std::string bbs = std::string(TLY_SOURCE_DIR) + "/examples/";
    e2e::RunResult r = e2e::run(
        "/bin/sh",
        {"-c", std::string(TLY_MKFIXTURE_EXE) + " " + f.kind + " out < '" + bbs + f.source + "'"},
        dir.path());
    ASSERT_EQ(r.status, 0) << f.source;
    EXPECT_EQ(e2e::read_file(dir.file("out")), e2e::read_file(bbs + f.committed)) << f.committed;
  }
}
