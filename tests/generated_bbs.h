// A generated BBS for the fault, crash and large-input tests: areas with
// catalogues whose counters are known, and a mailer log of transfers into
// them, so that after any sequence of runs the counters can be checked
// against the number of transfers: every download counted exactly once.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "fixtures/fixtures.h"

namespace generated {

struct Entry {
  std::string name;         // FILE0001.ZIP
  int count = 0;            // the counter it starts with
  std::string description;  // as written
};

struct Area {
  std::string folder;  // files/a001 (lower case on disk)
  std::vector<Entry> entries;
};

class Bbs {
 public:
  // `areas` areas of `entries` entries; `big_area` (0: none) gets long
  // descriptions so that its catalogue is much larger than the others.
  Bbs(int areas, int entries, unsigned seed = 1, int big_area = 0, bool download_files = true)
      : random_(seed) {
    config_ = {"TLY_LOGFILE .\\TLY.LOG",
               "DL_STATS .\\DL.STA",
               "FBP_LOG .\\FBP.LOG",
               "TIMESTAMP .\\LASTRUN.DAT",
               "LOGFILE .\\LOGS\\BINK.LOG",
               "SNAPSHOT .\\LOGS\\BINK.SNP",
               "BESTDL_FILE .\\BESTDL.MEC",
               "FULL_BESTDL .\\FULL.MEC",
               "MIN_TLY_COUNT 0",
               "MAX_TLYLEN 3",
               "LIST_BODY $TOPNUM$ $TOPNAME$ $TOPTLY$ $TOPDESC$"};
    std::string area_dat;
    for (int a = 1; a <= areas; ++a) {
      char folder[32];
      std::snprintf(folder, sizeof folder, "A%03d", a);
      Area area;
      area.folder = "files/" + lower(folder);
      for (int e = 1; e <= entries; ++e) {
        char name[32];
        std::snprintf(name, sizeof name, "F%03d%04d.ZIP", a, e);
        const int count = static_cast<int>(random_() % 20);
        std::string description = "File " + std::to_string(e) + " of area " + folder;
        if (a == big_area) description += std::string(1000, 'x');
        area.entries.push_back({name, count, description});
      }
      area_dat += fixtures::area_v2_record(std::string("Area ") + folder,
                                           std::string("C:\\FILES\\") + folder + "\\", "");
      areas_.push_back(area);
    }
    e2e::write_file(dir_.file("AREA.DAT"), area_dat);
    // The files themselves, which the log scan looks at.
    for (const Area& area : areas_) {
      if (!download_files) break;
      for (const Entry& e : area.entries) e2e::write_file(file(area.folder + "/" + e.name), "");
    }
    write_config();
    for (size_t a = 0; a < areas_.size(); ++a) e2e::write_file(catalogue_path(a), original(a));
  }

  const std::string& root() const { return dir_.path(); }
  std::string file(const std::string& relative) const { return dir_.file(relative); }
  const std::vector<Area>& areas() const { return areas_; }
  std::string catalogue_path(size_t a) const { return file(areas_[a].folder + "/files.bbs"); }
  // The backup in whichever case the program named it (filesfiles.sav beside
  // files.bbs on a POSIX host, FILESFILES.SAV from a Windows program).
  std::string backup_path(size_t a) const {
    return e2e::any_case(file(areas_[a].folder + "/FILESFILES.SAV"));
  }
  std::string new_path(size_t a) const { return file(areas_[a].folder + "/FILESFILES.NEW"); }
  void add_config(const std::string& line) {
    config_.push_back(line);
    write_config();
  }

  // The catalogue as first written: a comment, then each entry with its
  // counter in a non-standard form and a continuation line.
  std::string original(size_t a) const {
    std::vector<std::string> lines = {"-- " + areas_[a].folder};
    for (const Entry& e : areas_[a].entries) {
      lines.push_back(e.name + " [" + std::to_string(e.count) + "] " + e.description);
      lines.push_back(" continued");
    }
    return e2e::crlf(lines);
  }

  // A further area whose download folder C:\FILES\MIRROR\ holds files of
  // area `a` and whose catalogue is area `a`'s, named in the other spelling
  // (C:/FILES/A00n/FILES.BBS): one catalogue named twice.
  void add_mirror_area(size_t a) {
    mirror_of_ = a;
    std::string area_dat = e2e::read_file(dir_.file("AREA.DAT"));
    area_dat += fixtures::area_v2_record("Area MIRROR", "C:\\FILES\\MIRROR\\",
                                         "C:/FILES/A" + three(a + 1) + "/FILES.BBS");
    e2e::write_file(dir_.file("AREA.DAT"), area_dat);
    for (const Entry& e : areas_[a].entries) e2e::write_file(file("files/mirror/" + e.name), "");
  }

  // A second log, the BBS's own (logs/max.log, snapshot MAX.SNP), with
  // `transfers` transfers: every third followed by its TIC file, every
  // fourth (with a mirror area) through the mirror folder. Returns its text.
  std::string write_bbs_log(int transfers) {
    if (bbs_log_lines_.empty()) {
      add_config("LOGFILE .\\LOGS\\MAX.LOG");
      add_config("SNAPSHOT .\\LOGS\\MAX.SNP");
    }
    auto stamp = [this]() {
      const long long s = bbs_second_++;
      char text[64];
      std::snprintf(text, sizeof text, " %02lld Nov %02lld:%02lld:%02lld", 1 + (s / 86400) % 28,
                    (s / 3600) % 24, (s / 60) % 60, s % 60);
      return std::string(text);
    };
    for (int t = 0; t < transfers; ++t) {
      const bool mirrored = mirror_of_ != SIZE_MAX && t % 4 == 1;
      const size_t a = mirrored ? mirror_of_ : random_() % areas_.size();
      const Entry& entry = areas_[a].entries[random_() % areas_[a].entries.size()];
      const std::string folder =
          mirrored ? "C:\\FILES\\MIRROR\\" : "C:\\FILES\\A" + three(a + 1) + "\\";
      bbs_log_lines_.push_back("+" + stamp() + " MAX  DL-Z: " + folder + entry.name);
      if (t % 3 == 0) {
        const std::string tic = entry.name.substr(0, entry.name.find('.')) + ".TIC";
        bbs_log_lines_.push_back("+" + stamp() + " MAX  DL-Z: " + folder + tic);
      }
      ++transfers_[entry.name];
    }
    const std::string text = e2e::crlf(bbs_log_lines_);
    e2e::write_file(file("logs/max.log"), text);
    return text;
  }

  // Adds `transfers` transfers into random entries to the mailer log, with
  // other lines between them, and writes the log; every line is distinct
  // (the time runs on). Returns the log's text.
  std::string write_log(int transfers, int filler_per_transfer = 1) {
    auto stamp = [this]() {
      const long long s = second_++;
      char text[64];
      std::snprintf(text, sizeof text, " %02lld Dec %02lld:%02lld:%02lld", 1 + (s / 86400) % 28,
                    (s / 3600) % 24, (s / 60) % 60, s % 60);
      return std::string(text);
    };
    for (int t = 0; t < transfers; ++t) {
      const size_t a = random_() % areas_.size();
      const size_t e = random_() % areas_[a].entries.size();
      for (int f = 0; f < filler_per_transfer; ++f)
        log_lines_.push_back(":" + stamp() + " BINK Session");
      log_lines_.push_back("+" + stamp() + " BINK Sent-Z: C:\\FILES\\A" + three(a + 1) + "\\" +
                           areas_[a].entries[e].name);
      ++transfers_[areas_[a].entries[e].name];
    }
    const std::string text = e2e::crlf(log_lines_);
    e2e::write_file(file("logs/bink.log"), text);
    return text;
  }
  // What logrotate does to the mailer's log with compress, delaycompress and
  // copytruncate: bink.log.N.gz becomes bink.log.N+1.gz, bink.log.1 is
  // compressed to bink.log.2.gz, the log is copied to bink.log.1 and
  // emptied. The lines written from then on are the new log's.
  void rotate_log() {
    const std::string log = file("logs/bink.log");
    int oldest = 1;
    while (e2e::exists(log + "." + std::to_string(oldest + 1) + ".gz")) ++oldest;
    for (int n = oldest; n >= 2; --n)
      std::filesystem::rename(log + "." + std::to_string(n) + ".gz",
                              log + "." + std::to_string(n + 1) + ".gz");
    if (e2e::exists(log + ".1")) {
      e2e::write_file(log + ".2.gz", e2e::gzip(e2e::read_file(log + ".1")));
      std::filesystem::remove(log + ".1");
    }
    e2e::write_file(log + ".1", e2e::read_file(log));
    e2e::write_file(log, "");
    log_lines_.clear();
  }

  // The transfers of the log into one entry.
  int transfers(const std::string& name) const {
    auto it = transfers_.find(name);
    return it == transfers_.end() ? 0 : it->second;
  }

  // Checks that the text is area `a`'s catalogue whole, in any of the forms
  // the programs write (counter field reformatted only), and returns the
  // counts it holds by entry name. `where` names it in failures.
  std::map<std::string, int> parse(size_t a, const std::string& text,
                                   const std::string& where) const {
    std::map<std::string, int> counts;
    const std::vector<std::string> lines = e2e::lines_of(text);
    const std::vector<Entry>& entries = areas_[a].entries;
    EXPECT_EQ(lines.size(), 1 + 2 * entries.size()) << where << " is not whole";
    if (lines.size() != 1 + 2 * entries.size()) return counts;
    EXPECT_EQ(lines[0], "-- " + areas_[a].folder) << where;
    for (size_t e = 0; e < entries.size(); ++e) {
      const std::string& line = lines[1 + 2 * e];
      EXPECT_EQ(lines[2 + 2 * e], " continued") << where;
      const size_t open = line.find('[');
      const size_t close = line.find(']', open);
      const bool ok = line.compare(0, entries[e].name.size(), entries[e].name) == 0 &&
                      open != std::string::npos && close != std::string::npos &&
                      line.substr(close + 2) == entries[e].description;
      EXPECT_TRUE(ok) << where << ": " << line;
      if (ok) counts[entries[e].name] = std::atoi(line.substr(open + 1, close - open - 1).c_str());
    }
    return counts;
  }

  // Every catalogue (and backup, where there is one) whole; every counter at
  // its start plus `counted` times its transfers (1: the whole log counted,
  // 0: nothing of it), or, with `at_most`, somewhere in between.
  // `uncounted_area` (when set) is an area whose transfers are not counted.
  void check(int counted, bool at_most, const std::string& when,
             size_t uncounted_area = SIZE_MAX) const {
    for (size_t a = 0; a < areas_.size(); ++a) {
      const std::string text = e2e::read_file(catalogue_path(a));
      const std::map<std::string, int> counts = parse(a, text, when + ": " + areas_[a].folder);
      for (const Entry& e : areas_[a].entries) {
        auto it = counts.find(e.name);
        if (it == counts.end()) continue;
        const int expected = e.count + (a == uncounted_area ? 0 : counted * transfers(e.name));
        if (at_most) {
          EXPECT_LE(it->second, expected) << when << ": " << e.name << " doubled";
          EXPECT_GE(it->second, e.count) << when << ": " << e.name << " lost";
        } else {
          EXPECT_EQ(it->second, expected) << when << ": " << e.name;
        }
      }
      if (std::filesystem::is_regular_file(backup_path(a)))
        parse(a, e2e::read_file(backup_path(a)), when + ": backup of " + areas_[a].folder);
    }
  }

 private:
  static std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
  static std::string three(size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%03zu", n);
    return text;
  }
  void write_config() const { e2e::write_file(dir_.file("tly.cfg"), e2e::crlf(config_)); }

  e2e::TempDir dir_;
  std::mt19937 random_;
  std::vector<std::string> config_;
  std::vector<Area> areas_;
  std::map<std::string, int> transfers_;
  std::vector<std::string> log_lines_, bbs_log_lines_;
  long long second_ = 0, bbs_second_ = 0;
  size_t mirror_of_ = SIZE_MAX;
};

}  // namespace generated
