// Crash safety: the counting (-m) and the maintenance (-i) killed with
// SIGKILL at random moments, again and again, over one growing log. After
// each kill every catalogue and backup is whole and no counter is above its
// count or below its start; after the next complete run every download is
// counted exactly once. A kill after the journal was written is completed by
// the next run. The same for runs over a chain of rotated logs, killed while
// they count one of its files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "child_process.h"
#include "e2e_util.h"
#include "generated_bbs.h"

namespace {

constexpr int kKills = 200;

child::Result run_job(const generated::Bbs& bbs, const std::vector<std::string>& args,
                      long long kill_after_us = -1) {
  child::Options options;
  options.dir = bbs.root();
  options.env = {{"TLY_DRIVE_C", bbs.root()}, {"TZ", "UTC0"}};
  options.kill_after_us = kill_after_us;
  return child::run(e2e::tly32_exe(), args, options);
}

TEST(CrashE2E, KilledRunsNeitherLoseNorDoubleADownload) {
  generated::Bbs bbs(6, 25, 11);
  std::mt19937 random(5);

  bbs.write_log(20);
  run_job(bbs, {"-m", "-i"});
  bbs.check(1, false, "first run");

  // How long each job takes here, learnt from the runs that ended before
  // their kill, to spread the kills over a run.
  long long run_us[2] = {200000, 200000};
  int killed = 0, attempts = 0, completed_by_journal = 0;
  while (killed < kKills && attempts < 3 * kKills && !HasFailure()) {
    const int kind = attempts % 2;  // -m, or -m -i
    const std::string when = "attempt " + std::to_string(attempts++);
    bbs.write_log(3);  // the mailer appends
    const std::vector<std::string> job =
        kind == 0 ? std::vector<std::string>{"-m"} : std::vector<std::string>{"-m", "-i"};
    // The files are replaced near the end of a job: the kills fall into its
    // later part, where the moves and the journal are.
    const long long kill_at =
        run_us[kind] * 3 / 10 + static_cast<long long>(random() % (run_us[kind] * 7 / 10 + 1));
    const auto start = std::chrono::steady_clock::now();
    if (run_job(bbs, job, kill_at).killed) {
      ++killed;
    } else {
      run_us[kind] = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count() /
                     2;
    }
    bbs.check(1, true, when + ", after the kill");

    const child::Result next = run_job(bbs, {"-m"});
    if (next.output.find("Completing the replacements") != std::string::npos)
      ++completed_by_journal;
    bbs.check(1, false, when + ", after the next run");
    EXPECT_FALSE(e2e::exists(bbs.file("logs/BINK.SNP.JNL"))) << when;
  }
  std::printf("%d runs killed in %d attempts, %d completed by the journal\n", killed, attempts,
              completed_by_journal);
  EXPECT_GE(killed, kKills);
}

// Between two runs the mailer's log is rotated once to three times
// (compressed, the newest a day later), so every run counts a chain: the
// rest of a compressed file, the newer ones, the new log, each with its own
// snapshot. Runs killed anywhere in it, then a complete run: every download
// counted exactly once.
TEST(CrashE2E, KilledRunsInAChainOfRotatedLogsNeitherLoseNorDoubleADownload) {
  constexpr int kChainKills = 60;
  generated::Bbs bbs(6, 25, 12);
  std::mt19937 random(7);
  bbs.write_log(20);
  run_job(bbs, {"-m"});
  bbs.check(1, false, "first run");

  long long run_us = 100000;
  int killed = 0, attempts = 0, within_chain = 0;
  while (killed < kChainKills && attempts < 3 * kChainKills && !HasFailure()) {
    const std::string when = "attempt " + std::to_string(attempts);
    for (int r = 0; r <= attempts % 3; ++r) {
      bbs.write_log(8);
      bbs.rotate_log();
    }
    ++attempts;
    const std::string text = bbs.write_log(4);
    const std::string last = e2e::lines_of(text).back();
    const std::string before = e2e::read_file(bbs.file("logs/BINK.SNP"));
    const long long kill_at = static_cast<long long>(random() % (run_us + 1));
    const auto start = std::chrono::steady_clock::now();
    if (run_job(bbs, {"-m"}, kill_at).killed) {
      ++killed;
      const std::string after = e2e::read_file(bbs.file("logs/BINK.SNP"));
      if (after != before && after != last + "\r\n") ++within_chain;
    } else {
      run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
    }
    bbs.check(1, true, when + ", after the kill");

    const child::Result next = run_job(bbs, {"-m"});
    EXPECT_EQ(next.output.find("may be missing"), std::string::npos) << when << next.output;
    bbs.check(1, false, when + ", after the next run");
    EXPECT_FALSE(e2e::exists(bbs.file("logs/BINK.SNP.JNL"))) << when;
  }
  std::printf("%d runs killed in %d attempts, %d within the chain\n", killed, attempts,
              within_chain);
  EXPECT_GE(killed, kChainKills);
  EXPECT_GT(within_chain, 0);
}

}  // namespace
