// One run at a time over a BBS: runs started together give the counts of
// one run, a run that cannot get the lock in time writes nothing, and a run
// killed while it holds the lock keeps no later run waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "e2e_util.h"
#include "generated_bbs.h"

namespace {

std::vector<std::pair<std::string, std::string>> env_of(const generated::Bbs& bbs) {
  return {{"TLY_DRIVE_C", bbs.root()}, {"TZ", "UTC0"}};
}

TEST(RunLockE2E, RunsStartedTogetherCountEveryDownloadOnce) {
  // Under Wine the test's runs take turns (each maps the drives).
  if (e2e::windows_program(e2e::tly32_exe())) GTEST_SKIP() << "runs under Wine take turns";
  generated::Bbs bbs(12, 60, 21);
  bbs.write_log(4000);
  // A second configuration of the same BBS, as a sysop's manual run might
  // use: the same area file and log, its own program log.
  e2e::write_file(bbs.file("manual.cfg"), e2e::read_file(bbs.file("tly.cfg")));
  std::vector<e2e::RunResult> results(3);
  std::vector<std::thread> runs;
  const std::vector<std::vector<std::string>> args = {{"-m"}, {"-m", "-b"}, {"-cmanual.cfg", "-m"}};
  for (size_t r = 0; r < results.size(); ++r)
    runs.emplace_back([&, r] { results[r] = e2e::run(e2e::tly32_exe(), args[r], bbs.root(), env_of(bbs)); });
  for (std::thread& run : runs) run.join();
  for (size_t r = 0; r < results.size(); ++r) EXPECT_EQ(results[r].status, r == 1 ? 1 : 0) << results[r].output;
  bbs.check(1, false, "runs started together");
}

#ifndef _WIN32
// A run that holds the lock (in a command of the maintenance) keeps a second
// run out: it waits LOCK_WAIT seconds, says so and writes nothing. Killed,
// the holder keeps nobody waiting, not even through the command it started.
TEST(RunLockE2E, WaitRunsOutWritingNothingAndAKilledHolderFreesTheLock) {
  if (e2e::windows_program(e2e::tly32_exe())) GTEST_SKIP() << "needs a POSIX command";
  generated::Bbs bbs(2, 5, 7);
  bbs.write_log(30);
  e2e::write_file(bbs.file("hold.cfg"), e2e::read_file(bbs.file("tly.cfg")) +
                                            e2e::crlf({"EXEC_LINE sleep 4", "TLY_LOGFILE 0"}));
  bbs.add_config("LOCK_WAIT 1");

  child::Options holder_options;
  holder_options.dir = bbs.root();
  holder_options.env = env_of(bbs);
  holder_options.kill_after_us = 3'500'000;
  std::thread holder([&] { child::run(e2e::tly32_exe(), {"-chold.cfg", "-i"}, holder_options); });
  // The holder has the lock once it has rewritten its first catalogue.
  for (int wait = 0; wait < 200 && !e2e::exists(bbs.backup_path(0)); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!e2e::exists(bbs.backup_path(0))) {
    holder.join();
    FAIL() << "the holder did not start";
  }

  const auto started = std::chrono::steady_clock::now();
  const e2e::RunResult kept_out = e2e::run(e2e::tly32_exe(), {"-m", "-b"}, bbs.root(), env_of(bbs));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(kept_out.status, 0);
  EXPECT_NE(kept_out.output.find("waiting up to 1 seconds"), std::string::npos) << kept_out.output;
  EXPECT_NE(kept_out.output.find("after 1 seconds: nothing done"), std::string::npos)
      << kept_out.output;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  // The holder rewrote the first catalogue and sits in its command: the
  // counting wrote nothing, the list neither.
  EXPECT_FALSE(e2e::exists(bbs.file("BESTDL.MEC")));
  EXPECT_FALSE(e2e::exists(bbs.file("logs/BINK.SNP")));
  bbs.check(0, false, "while the holder runs");
  holder.join();  // killed inside its command, whose `sleep` still runs

  const e2e::RunResult after_kill = e2e::run(e2e::tly32_exe(), {"-m"}, bbs.root(), env_of(bbs));
  EXPECT_EQ(after_kill.status, 0) << after_kill.output;
  EXPECT_EQ(after_kill.output.find("waiting"), std::string::npos) << after_kill.output;
  bbs.check(1, false, "after the holder was killed");
}
#endif

}  // namespace
