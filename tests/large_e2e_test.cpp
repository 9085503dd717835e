// Large input over the real program: a catalogue line of 100,000
// characters, 5,000 areas, and (with TLY_LARGE_TESTS set, as it takes a
// while) a log of 1 GB, which is read with memory that stays flat.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "child_process.h"
#include "e2e_util.h"
#include "generated_bbs.h"

namespace {

child::Result run_job(const generated::Bbs& bbs, const std::vector<std::string>& args) {
  child::Options options;
  options.dir = bbs.root();
  options.env = {{"TLY_DRIVE_C", bbs.root()}, {"TZ", "UTC0"}};
  return child::run(e2e::tly32_exe(), args, options);
}

TEST(LargeE2E, CatalogueLineOf100000CharactersKeptWholeByEveryJob) {
  generated::Bbs bbs(1, 3);
  const std::string description(100000, 'd');
  std::string catalogue = bbs.original(0) + "BIG.ZIP [7] " + description + "\r\n";
  e2e::write_file(bbs.catalogue_path(0), catalogue);
  e2e::write_file(bbs.file("files/a001/BIG.ZIP"), "");
  e2e::write_file(bbs.file("logs/bink.log"),
                  e2e::crlf({"+ 01 Dec 00:00:01 BINK Sent-Z: C:\\FILES\\A001\\BIG.ZIP"}));

  run_job(bbs, {"-m"});
  const std::string big_line = "BIG.ZIP      [008] " + description;
  EXPECT_EQ(e2e::lines_of(e2e::read_file(bbs.catalogue_path(0))).back(), big_line);
  run_job(bbs, {"-i"});
  EXPECT_EQ(e2e::lines_of(e2e::read_file(bbs.catalogue_path(0))).back(), big_line);
  EXPECT_EQ(e2e::lines_of(e2e::read_file(bbs.backup_path(0))).back(), big_line);
  run_job(bbs, {"-b"});
  EXPECT_EQ(e2e::lines_of(e2e::read_file(bbs.catalogue_path(0))).back(), big_line);
  // The list shows the description cut to its room.
  EXPECT_NE(e2e::read_file(bbs.file("BESTDL.MEC")).find("BIG.ZIP 8 " + std::string(53, 'd')),
            std::string::npos);
}

TEST(LargeE2E, FiveThousandAreasCountedMaintainedAndListed) {
  generated::Bbs bbs(5000, 2, 3, 0, false);
  bbs.write_log(3000, 0);
  const child::Result counted = run_job(bbs, {"-m", "-i", "-b"});
  EXPECT_NE(counted.output.find("Found 5000 fileareas"), std::string::npos);
  EXPECT_NE(counted.output.find("Processed 5000 Areas out of 5000 with 10000 Files"),
            std::string::npos);
  bbs.check(1, false, "5,000 areas");
  EXPECT_NE(e2e::read_file(bbs.file("FULL.MEC")).find("F"), std::string::npos);
}

// A log of more transfers than a part holds: each part is read while the
// one before it is counted. Every transfer counts once, and what the reading
// of a later part logs comes after what the counting of the part before it
// logged, as when the parts are read in turn.
TEST(LargeE2E, LogOfSeveralPartsCountedWholeWithItsLinesInOrder) {
  generated::Bbs bbs(3, 10, 5, 0);
  const std::string log = bbs.write_log(2 * 50000 + 123, 0);
  // A transfer line without a path, in the last part.
  const std::string unreadable = "+ 28 Dec 23:59:59 BINK Sent-Z:";
  e2e::write_file(bbs.file("logs/bink.log"), log + e2e::crlf({unreadable}));

  const child::Result result = run_job(bbs, {"-m"});
  EXPECT_EQ(result.status, 0) << result.output.substr(0, 2000);
  bbs.check(1, false, "three parts");
  for (const std::string& text : {result.output, e2e::read_file(bbs.file("TLY.LOG"))}) {
    const size_t first = text.find("Found 50000 possible download(s)");
    const size_t second = text.find("Found 50000 possible download(s)", first + 1);
    const size_t note = text.find("Transfer line could not be read, not counted: " + unreadable);
    const size_t last = text.find("Found 123 possible download(s)");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(note, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    EXPECT_LT(second, note);
    EXPECT_LT(note, last);
    // The second part's counting logged every one of its transfers before
    // the note of the third part's reading.
    EXPECT_NE(text.rfind("Download ", note), std::string::npos);
    EXPECT_LT(text.rfind("Download ", note), note);
    EXPECT_EQ(text.find("Download ", note), text.find("Download ", last));
  }
}

// A log of 1 GB: mostly session lines, a transfer every 50 lines. The
// transfers are counted part by part, so memory stays flat however long the
// log is; the peak is printed.
TEST(LargeE2E, GigabyteLogReadWithFlatMemory) {
  if (std::getenv("TLY_LARGE_TESTS") == nullptr) GTEST_SKIP() << "set TLY_LARGE_TESTS to run";
  generated::Bbs bbs(3, 10, 5, 0);
  const long long kBytes = 1LL << 30;
  e2e::make_dirs(bbs.file("logs"));
  std::FILE* log = std::fopen(bbs.file("logs/bink.log").c_str(), "wb");
  ASSERT_NE(log, nullptr);
  std::map<std::string, int> sent;
  long long written = 0, line = 0;
  std::string buffer;
  while (written < kBytes) {
    const long long s = line;
    char text[160];
    int n;
    if (line % 50 == 49) {
      const auto& area = bbs.areas()[static_cast<size_t>(line / 50) % 3];
      const std::string& name = area.entries[static_cast<size_t>(line / 150) % 10].name;
      ++sent[name];
      n = std::snprintf(text, sizeof text,
                        "+ %02lld Dec %02lld:%02lld:%02lld BINK Sent-Z: C:\\FILES\\A%03d\\%s\r\n",
                        1 + (s / 86400) % 28, (s / 3600) % 24, (s / 60) % 60, s % 60,
                        static_cast<int>(line / 50) % 3 + 1, name.c_str());
    } else {
      n = std::snprintf(
          text, sizeof text,
          ": %02lld Dec %02lld:%02lld:%02lld BINK Session %012lld with 2:240/%lld\r\n",
          1 + (s / 86400) % 28, (s / 3600) % 24, (s / 60) % 60, s % 60, line, line % 9973);
    }
    buffer.append(text, static_cast<size_t>(n));
    written += n;
    ++line;
    if (buffer.size() > (1 << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), log);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), log);
  std::fclose(log);

  const auto start = std::chrono::steady_clock::now();
  const child::Result result = run_job(bbs, {"-m"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("1 GB log: %lld lines, %.1f s, peak memory %ld kB\n", line, seconds,
              result.max_rss_kb);
  for (size_t a = 0; a < 3; ++a) {
    const auto counts = bbs.parse(a, e2e::read_file(bbs.catalogue_path(a)), "after the 1 GB log");
    for (const generated::Entry& e : bbs.areas()[a].entries) {
      auto it = counts.find(e.name);
      ASSERT_NE(it, counts.end()) << e.name;
      EXPECT_EQ(it->second, e.count + sent[e.name]) << e.name;
    }
  }
  // A part holds at most kTransfersAtOnce transfers, whatever the log's size,
  // and two parts are in memory at most (about 55 MB at the peak; holding all
  // 350,000 transfers took 200 MB).
  // The sanitizers' own memory would blur the measure.
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(result.max_rss_kb, 128 * 1024);
#endif
}

}  // namespace
