// The dry run (-n): a generated BBS is read as a real run reads it and left
// byte for byte and time for time as it was; the counters the dry run tells
// are those the real run then writes, over two logs into the same
// catalogues, the maintenance and the lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "e2e_util.h"
#include "generated_bbs.h"

namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

// Every file and folder under `root` (itself included) with its content
// (files) and time.
Tree tree(const std::string& root) {
  Tree items = {{root, {"<folder>", fs::last_write_time(root)}}};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string content =
        entry.is_regular_file() ? e2e::read_file(entry.path().string()) : "<folder>";
    items[entry.path().string()] = {content, entry.last_write_time()};
  }
  return items;
}

// The paths that are new, gone, or differ in content or time.
std::vector<std::string> changes(const Tree& before, const Tree& after) {
  std::vector<std::string> changed;
  for (const auto& item : before) {
    auto it = after.find(item.first);
    if (it == after.end())
      changed.push_back(item.first + " gone");
    else if (it->second.first != item.second.first)
      changed.push_back(item.first + " content");
    else if (it->second.second != item.second.second)
      changed.push_back(item.first + " time");
  }
  for (const auto& item : after)
    if (before.count(item.first) == 0) changed.push_back(item.first + " new");
  return changed;
}

// The console lines that begin with `prefix`, without it.
std::vector<std::string> lines_after(const std::string& output, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : e2e::lines_of(output))
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

e2e::RunResult run(const generated::Bbs& bbs, const std::vector<std::string>& args) {
  return e2e::run(e2e::tly32_exe(), args, bbs.root(), {{"TLY_DRIVE_C", bbs.root()}});
}

}  // namespace

TEST(DryRunE2E, WritesNothingAndTellsTheRealRunsFigures) {
  generated::Bbs bbs(4, 12, 3);
  bbs.write_log(40);
  // A second log counts into the same catalogues; besides it holds a mail
  // packet, a file outside every area and one without an entry.
  const std::vector<std::string> second_names = {"F0010001.ZIP", "F0020003.ZIP", "F0010001.ZIP"};
  std::vector<std::string> second;
  for (const std::string& name : second_names)
    second.push_back("+ 02 Dec 10:00:0" + std::to_string(second.size()) +
                     " BINK Sent-Z: C:\\FILES\\A" + name.substr(1, 3) + "\\" + name);
  second.push_back("+ 02 Dec 10:01:00 BINK Sent-Z: C:\\OUTBOUND\\00010002.PKT");
  second.push_back("+ 02 Dec 10:01:01 BINK Sent-Z: C:\\ELSEWHERE\\FOO.ZIP");
  second.push_back("+ 02 Dec 10:01:02 BINK Sent-Z: C:\\FILES\\A003\\NOSUCH.ZIP");
  e2e::write_file(bbs.file("logs/mail.log"), e2e::crlf(second));
  bbs.add_config("LOGFILE .\\LOGS\\MAIL.LOG");
  bbs.add_config("SNAPSHOT .\\LOGS\\MAIL.SNP");
  bbs.add_config("EXEC_LINE touch EXEC.RAN");
  // An interrupted replacement (the journal of one without moves) is
  // reported, not completed.
  e2e::write_file(bbs.file("logs/MAIL.SNP.JNL"), "TLY replacement journal\r\nEND\r\n");

  // Old times, so that any write shows.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  for (const auto& entry : fs::recursive_directory_iterator(bbs.root()))
    fs::last_write_time(entry.path(), old_time);
  fs::last_write_time(bbs.root(), old_time);
  const auto before = tree(bbs.root());

  const e2e::RunResult dry = run(bbs, {"-n", "-m", "-i", "-b"});
  EXPECT_EQ(dry.status, 1) << dry.output;
  EXPECT_EQ(changes(before, tree(bbs.root())), std::vector<std::string>());
  EXPECT_EQ(lines_after(dry.output, "- Journal ").size(), 1u) << dry.output;

  // What it would pass over, and why.
  const std::vector<std::string> passed = lines_after(dry.output, ": Would pass over ");
  const std::vector<std::string> expected_passed = {
      "C:\\ELSEWHERE\\FOO.ZIP: no area",
      "C:\\FILES\\A003\\NOSUCH.ZIP: no entry in C:\\FILES\\A003\\FILES.BBS",
      "1 mail and control file(s)"};
  EXPECT_EQ(passed, expected_passed);

  // "NAME from BEFORE to AFTER in CATALOGUE", one line per raised entry.
  std::map<std::string, std::pair<int, int>> raised;
  for (const std::string& line : lines_after(dry.output, ": Would raise ")) {
    char name[64] = {}, catalogue[256] = {};
    int from = 0, to = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%63s from %d to %d in %255s", name, &from, &to, catalogue),
              4)
        << line;
    EXPECT_TRUE(raised.emplace(name, std::make_pair(from, to)).second) << "twice: " << line;
  }
  EXPECT_FALSE(raised.empty());
  std::map<std::string, int> second_transfers;
  for (const std::string& name : second_names) ++second_transfers[name];
  // Every catalogue gets its counters in the configured form.
  const std::vector<std::string> first_rewrites = lines_after(dry.output, ": Would rewrite ");
  EXPECT_EQ(first_rewrites.size(), bbs.areas().size());
  for (const std::string& line : first_rewrites)
    EXPECT_NE(line.find(", its content changes"), std::string::npos) << line;
  EXPECT_NE(dry.output.find(": Would run touch EXEC.RAN"), std::string::npos);
  const std::vector<std::string> listed = lines_after(dry.output, ": Would list 1. ");
  ASSERT_EQ(listed.size(), 2u) << dry.output;  // BESTDL_FILE and FULL_BESTDL

  const e2e::RunResult real = run(bbs, {"-m", "-i", "-b"});
  EXPECT_EQ(real.status, 1) << real.output;
  EXPECT_TRUE(e2e::exists(bbs.file("EXEC.RAN")));
  for (size_t a = 0; a < bbs.areas().size(); ++a) {
    const std::map<std::string, int> counts =
        bbs.parse(a, e2e::read_file(bbs.catalogue_path(a)), bbs.areas()[a].folder);
    for (const generated::Entry& e : bbs.areas()[a].entries) {
      const int transfers = bbs.transfers(e.name) + second_transfers[e.name];
      auto it = raised.find(e.name);
      if (transfers == 0) {
        EXPECT_TRUE(it == raised.end()) << e.name;
        continue;
      }
      ASSERT_TRUE(it != raised.end()) << e.name;
      EXPECT_EQ(it->second, std::make_pair(e.count, e.count + transfers)) << e.name;
      EXPECT_EQ(counts.at(e.name), it->second.second) << e.name;
    }
  }
  // After the real run a dry run finds nothing to count, and every catalogue
  // already in standard form.
  const auto counted = tree(bbs.root());
  const e2e::RunResult again = run(bbs, {"-n", "-m", "-i"});
  EXPECT_EQ(changes(counted, tree(bbs.root())), std::vector<std::string>());
  EXPECT_TRUE(lines_after(again.output, ": Would raise ").empty()) << again.output;
  const std::vector<std::string> rewrites = lines_after(again.output, ": Would rewrite ");
  EXPECT_EQ(rewrites.size(), bbs.areas().size());
  for (const std::string& line : rewrites)
    EXPECT_NE(line.find(", its content stays the same"), std::string::npos) << line;

  // The first place of each list as the dry run told it: "NAME (COUNT)"
  // against the body line "1 NAME COUNT DESCRIPTION".
  const std::vector<std::string> lists = {e2e::read_file(bbs.file("BESTDL.MEC")),
                                          e2e::read_file(bbs.file("FULL.MEC"))};
  for (size_t l = 0; l < lists.size(); ++l) {
    const size_t blank = listed[l].find(' ');
    const std::string name = listed[l].substr(0, blank);
    const std::string count = listed[l].substr(blank + 2, listed[l].size() - blank - 3);
    EXPECT_EQ(e2e::lines_of(lists[l]).at(0).rfind("1 " + name + " " + count + " ", 0), 0u)
        << listed[l] << " / " << e2e::lines_of(lists[l]).at(0);
  }
}
