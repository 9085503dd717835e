// Every file operation of a whole run fails in turn, and the power fails at
// every operation in turn. Each job runs in-process (in a child process, so
// that every run starts from the program's first state) on a small generated
// BBS that was counted once and whose logs then grew, with a test disk under
// it:
// - a fault at operation N (EIO or ENOSPC, once or from then on; a short
//   write, once or from then on): afterwards no catalogue, backup or list
//   is torn, a run whose files differ from those of a run without the fault
//   reported a failure, and a rerun without the fault ends with every
//   download counted exactly once and the lists and snapshots as a run
//   without the fault leaves them;
// - a power loss at operation N (everything not flushed is lost): the files
//   that are left are whole, and a rerun ends as above.
// N runs from 1 until a run ends without meeting it. TLY_LARGE_TESTS runs
// every job in every mode, and with the program log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "areas/area_list.h"
#include "child_process.h"
#include "config/config.h"
#include "e2e_util.h"
#include "generated_bbs.h"
#include "platform/disk.h"
#include "platform/file_replacer.h"
#include "platform/host_fs.h"
#include "run/run.h"
#include "test_disks.h"
#include "update/update.h"

namespace {

namespace fs = std::filesystem;
using testdisk::FaultDisk;
using testdisk::MemoryDisk;

struct Outcome {
  int status = -1;  // the child's exit status, -1 when a signal ended it
  std::string output;
};

// Runs `body` in a child process with its standard output collected.
Outcome in_child(const std::string& dir, const std::function<int()>& body) {
  std::fflush(stdout);
  int out[2];
  if (pipe(out) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], 1);
    close(out[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int status = body();
    std::fflush(stdout);
    _exit(status);
  }
  close(out[1]);
  Outcome outcome;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) outcome.output.append(buffer, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

// The program's run, from its first state, in the child.
void run_program(const std::string& root, const std::vector<std::string>& args) {
  setenv("TLY_DRIVE_C", root.c_str(), 1);
  setenv("TZ", "UTC0", 1);
  tly_reset_config();
  area_list = StrList<area_rec>();
  tly_area_list_changed();
  platform::host::forget_all_directories();
  platform::reset_temporaries();
  cfg_file = "tly.cfg";
  flg_logcount = flg_update = flg_bestdown = flg_init = 0;
  std::vector<std::string> words = {"tly32"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  tly_main(static_cast<int>(words.size()), argv.data());
}

// The program's run on the host's disk, but without flushes to the disk
// itself (these runs stand for runs on a working disk; they need not wait).
void run_unflushed(const std::string& root, const std::vector<std::string>& args) {
  FaultDisk disk(FaultDisk::Fault::kIo, false, 0);
  platform::use_disk(&disk);
  run_program(root, args);
  platform::use_disk(nullptr);
}

void copy_tree(const std::string& from, const std::string& to) {
  for (const auto& entry : fs::directory_iterator(to)) fs::remove_all(entry.path());
  fs::copy(from, to, fs::copy_options::recursive);
}

bool has_error_line(const std::string& output) {
  for (const std::string& line : e2e::lines_of(output))
    if (line.rfind("- ", 0) == 0) return true;
  return false;
}

struct Job {
  const char* name;
  std::vector<std::string> args;
  bool counts;           // reads the logs
  bool rotates = false;  // the mailer's log is rotated twice before the job
};

enum class Mode { kIoOnce, kIoOn, kNoSpaceOnce, kNoSpaceOn, kShortOnce, kShortOn, kPowerLoss };

const char* mode_name(Mode mode) {
  switch (mode) {
    case Mode::kIoOnce:
      return "EIO once";
    case Mode::kIoOn:
      return "EIO from then on";
    case Mode::kNoSpaceOnce:
      return "ENOSPC once";
    case Mode::kNoSpaceOn:
      return "ENOSPC from then on";
    case Mode::kShortOnce:
      return "short write once";
    case Mode::kShortOn:
      return "short writes from then on";
    case Mode::kPowerLoss:
      return "power loss";
  }
  return "?";
}

const char* const kLists[] = {"BESTDL.MEC", "FULL.MEC"};
const char* const kSnapshots[] = {"logs/BINK.SNP", "logs/MAX.SNP"};

// The files by which runs are compared: catalogues, backups, lists and
// snapshots (absent ones as "<missing>").
std::map<std::string, std::string> result_files(const generated::Bbs& bbs) {
  std::map<std::string, std::string> files;
  for (size_t a = 0; a < bbs.areas().size(); ++a) {
    files[bbs.catalogue_path(a)] = e2e::read_file(bbs.catalogue_path(a));
    files[bbs.backup_path(a)] = e2e::read_file(bbs.backup_path(a));
  }
  for (const char* name : kLists) files[bbs.file(name)] = e2e::read_file(bbs.file(name));
  for (const char* name : kSnapshots) files[bbs.file(name)] = e2e::read_file(bbs.file(name));
  return files;
}

bool journal_left(const generated::Bbs& bbs) {
  for (const char* name : kSnapshots)
    if (e2e::exists(bbs.file(std::string(name) + ".JNL"))) return true;
  return false;
}

// A list is absent (as before the job) or has every line of the list a run
// without a fault writes.
void check_lists(const generated::Bbs& bbs, const std::map<std::string, std::string>& clean,
                 const std::string& when) {
  for (const char* name : kLists) {
    const std::string text = e2e::read_file(bbs.file(name));
    if (text == "<missing>") continue;
    const std::string& whole = clean.at(bbs.file(name));
    EXPECT_EQ(e2e::lines_of(text).size(), e2e::lines_of(whole).size()) << when << ": " << name;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << when << ": " << name;
  }
}

// After a rerun without the fault: every download counted exactly once, the
// lists and snapshots as a run without the fault leaves them, no journal.
void check_rerun(const generated::Bbs& bbs, const std::map<std::string, std::string>& clean,
                 const std::string& when) {
  bbs.check(1, false, when + ", after the rerun");
  const std::map<std::string, std::string> after = result_files(bbs);
  for (const char* name : kLists) EXPECT_EQ(after.at(bbs.file(name)), clean.at(bbs.file(name)));
  for (const char* name : kSnapshots)
    EXPECT_EQ(after.at(bbs.file(name)), clean.at(bbs.file(name))) << name;
  EXPECT_FALSE(journal_left(bbs)) << when;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Every job and mode with TLY_LARGE_TESTS; else the modes that find the
// most (EIO once and the power loss) for every job, and the others but
// ENOSPC from then on for the jobs together. Under the sanitizers (slower by
// far), which look for faults of memory on the paths of failures, the jobs
// together in the power loss, at every fifth point.
bool selected(const Job& job, Mode mode) {
  if (std::getenv("TLY_LARGE_TESTS") != nullptr) return true;
  const bool together = std::string(job.name) == "-m -u -b";
  const bool main_mode = mode == Mode::kIoOnce || mode == Mode::kPowerLoss;
  if (kSanitized) return together && main_mode;
  return main_mode || (together && mode != Mode::kNoSpaceOn);
}

int64_t point_step() {
  return kSanitized && std::getenv("TLY_LARGE_TESTS") == nullptr ? 5 : 1;
}

class FaultLoop : public ::testing::TestWithParam<std::tuple<Job, Mode>> {
 protected:
  void SetUp() override {
    if (!selected(job(), mode())) GTEST_SKIP() << "set TLY_LARGE_TESTS to run";
    const bool large = std::getenv("TLY_LARGE_TESTS") != nullptr;
    bbs_ = std::make_unique<generated::Bbs>(2, 3, 21);
    bbs_->add_mirror_area(0);
    if (std::string(job().name) == "-i") bbs_->add_config("EXEC_LINE echo $FILES_BBS$");
    // The program log takes four operations a line, each the same; the
    // loop over the real program covers it.
    if (!large) bbs_->add_config("TLY_LOGFILE 0");
    bbs_->add_config("TOP_TEN 4");
    bbs_->write_log(3);
    bbs_->write_bbs_log(4);
    // Counted once; then the logs grow, for the jobs that read them.
    ASSERT_EQ(0, in_child(root(), [&] {
                   run_unflushed(root(), {"-m"});
                   return 0;
                 }).status);
    if (job().counts) {
      for (int r = 0; job().rotates && r < 2; ++r) {
        bbs_->write_log(2);
        bbs_->rotate_log();
      }
      bbs_->write_log(3);
      bbs_->write_bbs_log(4);
    }
    copy_tree(root(), pristine_.path());
    // What the job leaves without a fault.
    const Outcome clean = in_child(root(), [&] {
      run_unflushed(root(), job().args);
      return 0;
    });
    ASSERT_FALSE(has_error_line(clean.output)) << clean.output;
    clean_ = result_files();
    copy_tree(pristine_.path(), root());
  }

  const Job& job() const { return std::get<0>(GetParam()); }
  Mode mode() const { return std::get<1>(GetParam()); }
  const std::string& root() const { return bbs_->root(); }

  std::map<std::string, std::string> result_files() const { return ::result_files(*bbs_); }
  bool journal_left() const { return ::journal_left(*bbs_); }
  void check_lists(const std::string& when) const { ::check_lists(*bbs_, clean_, when); }

  // Runs the job with the fault at point `n`; false when the run ended
  // before it.
  bool faulty_run(int64_t n, Outcome* outcome) {
    const Mode m = mode();
    if (m == Mode::kPowerLoss) {
      *outcome = in_child(root(), [&] {
        MemoryDisk disk(root());
        disk.stop_at(n, [&] {
          MemoryDisk::write_to(root(), disk.power_loss());
          std::fflush(stdout);
          _exit(1);
        });
        platform::use_disk(&disk);
        run_program(root(), job().args);
        platform::use_disk(nullptr);
        // The power fails right after the run.
        MemoryDisk::write_to(root(), disk.power_loss());
        return 0;
      });
      return outcome->status == 1;
    }
    const FaultDisk::Fault fault = m == Mode::kIoOnce || m == Mode::kIoOn ? FaultDisk::Fault::kIo
                                   : m == Mode::kShortOnce || m == Mode::kShortOn
                                       ? FaultDisk::Fault::kShortWrite
                                       : FaultDisk::Fault::kNoSpace;
    const bool from_then_on = m == Mode::kIoOn || m == Mode::kNoSpaceOn || m == Mode::kShortOn;
    *outcome = in_child(root(), [&] {
      FaultDisk disk(fault, from_then_on, n);
      platform::use_disk(&disk);
      run_program(root(), job().args);
      platform::use_disk(nullptr);
      return disk.fired() ? 1 : 0;
    });
    return outcome->status == 1;
  }

  e2e::TempDir pristine_;
  std::unique_ptr<generated::Bbs> bbs_;
  std::map<std::string, std::string> clean_;
};

TEST_P(FaultLoop, NothingTornLostOrDoubledAtAnyPoint) {
  int64_t points = 0;
  int failing_points = 0, reported = 0, reruns = 0;
  for (int64_t n = 1;; n += point_step()) {
    copy_tree(pristine_.path(), root());
    const std::string when =
        std::string(job().name) + ", " + mode_name(mode()) + " at point " + std::to_string(n);
    SCOPED_TRACE(when);
    const bool failures_before = HasFailure();
    Outcome faulty;
    const bool met = faulty_run(n, &faulty);
    ASSERT_GE(faulty.status, 0) << "the run crashed\n" << faulty.output;
    ++points;

    // After the fault: every file whole, no count above its transfers.
    bbs_->check(1, true, when + ", after the fault");
    check_lists(when + ", after the fault");
    if (met && mode() != Mode::kPowerLoss && result_files() != clean_) {
      EXPECT_TRUE(has_error_line(faulty.output)) << "not reported\n" << faulty.output;
      ++reported;
    }

    // Repaired: a rerun counts what is left, exactly once. (A run that
    // left what a run without the fault leaves, and no journal, leaves
    // nothing for a rerun to do.)
    Outcome rerun;
    if (result_files() != clean_ || journal_left()) {
      rerun = in_child(root(), [&] {
        run_unflushed(root(), job().args);
        return 0;
      });
      ASSERT_EQ(rerun.status, 0) << rerun.output;
      ++reruns;
    }
    check_rerun(*bbs_, clean_, when);
    if (HasFailure() && !failures_before) {
      ++failing_points;
      std::printf("faulty run:\n%s\nrerun:\n%s\n", faulty.output.c_str(), rerun.output.c_str());
    }
    if (!met || failing_points > 3) break;
  }
  std::printf("| %s | %s | %lld points | %d failures reported | %d reruns | %d points failing |\n",
              job().name, mode_name(mode()), static_cast<long long>(points), reported, reruns,
              failing_points);
}

const Job kJobs[] = {
    {"-m", {"-m"}, true},
    {"-i", {"-i"}, false},
    {"-b", {"-b"}, false},
    {"-m -u -b", {"-m", "-u", "-b"}, true},
    // The nightly job: a journal that -m keeps stays untouched by -i.
    {"-m -i -b", {"-m", "-i", "-b"}, true},
    // A chain: the rest of a compressed rotated file, the newer one, the log.
    {"-m over rotated logs", {"-m"}, true, true},
};

std::string case_name(const ::testing::TestParamInfo<std::tuple<Job, Mode>>& info) {
  std::string name = std::get<0>(info.param).name;
  name += std::string("_") + mode_name(std::get<1>(info.param));
  std::string clean;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) clean += c;
  return clean;
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultLoop,
                         ::testing::Combine(::testing::ValuesIn(kJobs),
                                            ::testing::Values(Mode::kIoOnce, Mode::kIoOn,
                                                              Mode::kNoSpaceOnce, Mode::kNoSpaceOn,
                                                              Mode::kShortOnce, Mode::kShortOn,
                                                              Mode::kPowerLoss)),
                         case_name);

// The same loop once against the real program, black-box: libfiu's wrappers
// of the POSIX calls, preloaded, fail its N-th file call (open, close, read,
// write, fsync, the folder listing, unlink, rename) with EIO. Every failing
// call must be met like a failing operation of the disk above: nothing torn
// or lost, a failure that changes the outcome reported, and the rerun
// counting exactly once. The number of calls is printed beside the
// operations the disk counts in the same run.
TEST(LibfiuLoop, EveryFailingFileCallOfTheProgramIsHandled) {
#if !defined(TLY_FIU_PRELOAD) || !defined(TLY_FIU_POSIX_PRELOAD)
  GTEST_SKIP() << "libfiu not found (Debian: libfiu-dev, fiu-utils)";
#else
  // The nightly job, whose -i meets what a journal kept by -m names.
  const std::vector<std::string> job = {"-m", "-i", "-b"};
  generated::Bbs bbs(2, 3, 21);
  bbs.add_mirror_area(0);
  bbs.add_config("TOP_TEN 4");
  bbs.write_log(3);
  bbs.write_bbs_log(4);
  e2e::TempDir pristine, report_dir;
  const std::string report = report_dir.file("calls");
  auto run = [&](const std::vector<std::string>& args, long fail_at) {
    child::Options options;
    options.dir = bbs.root();
    options.env = {{"TLY_DRIVE_C", bbs.root()}, {"TZ", "UTC0"}};
    if (fail_at >= 0) {
      // The counting preload first: it starts libfiu before the wrappers run.
      options.env.push_back(
          {"LD_PRELOAD", std::string(TLY_FIU_PRELOAD) + ":" + TLY_FIU_POSIX_PRELOAD});
      options.env.push_back({"TLY_FIU_FAIL_AT", std::to_string(fail_at)});
      options.env.push_back({"TLY_FIU_REPORT", report});
    }
    return child::run(e2e::tly32_exe(), args, options);
  };
  auto calls = [&](bool* fired) {
    long count = 0;
    int met = 0;
    if (std::FILE* file = std::fopen(report.c_str(), "r")) {
      if (std::fscanf(file, "%ld %d", &count, &met) != 2) count = -1;
      std::fclose(file);
    }
    if (fired != nullptr) *fired = met != 0;
    return count;
  };
  run({"-m"}, -1);
  bbs.write_log(3);
  bbs.write_bbs_log(4);
  copy_tree(bbs.root(), pristine.path());
  ASSERT_FALSE(has_error_line(run(job, -1).output));
  const std::map<std::string, std::string> clean = result_files(bbs);

  copy_tree(pristine.path(), bbs.root());
  run(job, 0);
  const long total = calls(nullptr);
  ASSERT_GT(total, 0) << "the preload did not count";
  copy_tree(pristine.path(), bbs.root());
  const Outcome seam = in_child(bbs.root(), [&] {
    FaultDisk disk(FaultDisk::Fault::kIo, false, 0);
    platform::use_disk(&disk);
    run_program(bbs.root(), job);
    std::printf("operations %lld\n", static_cast<long long>(disk.points()));
    return 0;
  });

  int reported = 0, failing_points = 0;
  long points = 0;
  for (long n = 1;; ++n) {
    copy_tree(pristine.path(), bbs.root());
    const std::string when = "libfiu, call " + std::to_string(n);
    SCOPED_TRACE(when);
    const bool failures_before = HasFailure();
    const child::Result faulty = run(job, n);
    bool fired = false;
    calls(&fired);
    ASSERT_FALSE(faulty.killed) << faulty.output;
    // The number of calls differs a little from run to run (the folder
    // listings are read again when they may have changed): the loop ends at
    // the first run that no longer met its call.
    if (!fired) break;
    ++points;
    bbs.check(1, true, when + ", after the fault");
    check_lists(bbs, clean, when + ", after the fault");
    if (result_files(bbs) != clean || journal_left(bbs)) {
      if (result_files(bbs) != clean) {
        EXPECT_TRUE(has_error_line(faulty.output)) << "not reported\n" << faulty.output;
        ++reported;
      }
      run(job, -1);
      check_rerun(bbs, clean, when);
    }
    if (HasFailure() && !failures_before && ++failing_points > 3) break;
  }
  std::printf(
      "| -m -i -b | libfiu EIO once, tly32 | %ld calls failed in turn (a run without "
      "a fault: %ld calls; the disk's %s) | %d failures reported | %d points failing |\n",
      points, total,
      e2e::lines_of(seam.output).empty() ? "?" : e2e::lines_of(seam.output).back().c_str(),
      reported, failing_points);
#endif
}

}  // namespace
