// Faults at every file the jobs write, over the real program: a name taken by
// a directory, a missing or vanishing file, a full disk. After each faulty
// run no catalogue is cut or mixed, every backup is whole and the failure is
// reported; after the fault is repaired and the job runs again, every
// download is counted exactly once and no counter is lost.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "e2e_util.h"
#include "generated_bbs.h"

namespace {

enum class Fault { kDirectory, kMissing, kVanishing, kFullDisk };

struct FaultCase {
  const char* job;   // -m, -i, -u or -b
  const char* file;  // the file the fault hits, below the BBS
  Fault fault;
  const char* reported;  // a text of the report ('@' the BBS's folder), nullptr when none is due
};

// Area 2 (a002) has the big catalogue: a file size limit between the small
// and the big catalogues hits its new file, backup and replacement only.
const long long kLimitBelowBigCatalogue = 10000;

const FaultCase kCases[] = {
    {"-m", "files/a002/files.bbs", Fault::kFullDisk, "Error accessing File @/files/a002/files.bbs"},
    // An area without its catalogue takes no downloads ("Path ... not valid").
    {"-m", "files/a002/files.bbs", Fault::kMissing, "Path C:\\FILES\\A002\\ not valid"},
    {"-m", "files/a002/files.bbs", Fault::kDirectory,
     "Error accessing File @/files/a002/files.bbs"},
    // The new content goes through a temporary file of its own: a folder in
    // the new file's name is no obstacle.
    {"-m", "files/a002/FILESFILES.NEW", Fault::kDirectory, nullptr},
    {"-m", "files/a002/FILESFILES.SAV", Fault::kDirectory, "FILESFILES.SAV: Is a directory"},
    {"-m", "logs/BINK.SNP", Fault::kDirectory, "BINK.SNP: Is a directory"},
    {"-m", "logs/BINK.SNP.JNL", Fault::kDirectory, "Journal logs/BINK.SNP.JNL cannot be read"},
    {"-m", "DL.STA", Fault::kDirectory, "DL.STA: Is a directory"},
    {"-i", "files/a002/files.bbs", Fault::kFullDisk, "File @/files/a002/files.bbs not rewritten"},
    {"-i", "files/a002/files.bbs", Fault::kMissing, "@/files/a002/FILES.BBS: No such file"},
    {"-i", "files/a002/files.bbs", Fault::kVanishing, "@/files/a002/FILES.BBS: No such file"},
    {"-i", "files/a002/FILESFILES.NEW", Fault::kDirectory, nullptr},
    {"-i", "files/a002/FILESFILES.SAV", Fault::kDirectory,
     "Error opening File @/files/a002/FILESFILES.SAV"},
    {"-i", "FBP.LOG", Fault::kDirectory, "FBP.LOG: Is a directory"},
    {"-u", "LASTRUN.DAT", Fault::kDirectory, "LASTRUN.DAT: Is a directory"},
    {"-b", "BESTDL.MEC", Fault::kDirectory, "BESTDL.MEC: Is a directory"},
    {"-b", "FULL.MEC", Fault::kDirectory, "FULL.MEC: Is a directory"},
    {"-b", "BESTDL.MEC", Fault::kFullDisk, "BESTDL.MEC: File too large"},
    {"-b", "files/a002/files.bbs", Fault::kMissing, nullptr},
};

const char* fault_name(Fault fault) {
  switch (fault) {
    case Fault::kDirectory:
      return "directory";
    case Fault::kMissing:
      return "missing";
    case Fault::kVanishing:
      return "vanishing";
    case Fault::kFullDisk:
      return "full disk";
  }
  return "?";
}

class FaultE2E : public ::testing::TestWithParam<FaultCase> {};

child::Result run_job(const generated::Bbs& bbs, const std::string& job, long long limit = -1) {
  child::Options options;
  options.dir = bbs.root();
  options.env = {{"TLY_DRIVE_C", bbs.root()}, {"TZ", "UTC0"}};
  options.file_size_limit = limit;
  return child::run(e2e::tly32_exe(), {job}, options);
}

TEST_P(FaultE2E, NothingCutOrMixedAndEveryDownloadCountedOnceAfterRepair) {
  const FaultCase& c = GetParam();
  SCOPED_TRACE(std::string(c.job) + " " + c.file + " " + fault_name(c.fault));
  generated::Bbs bbs(3, 20, 7, 2);
  const bool counting = std::string(c.job) == "-m";
  if (counting) bbs.write_log(60);
  if (std::string(c.job) == "-b") {
    // Long lists, so that a small file size limit cuts them.
    for (int i = 0; i < 8; ++i) bbs.add_config("LIST_BODY " + std::string(80, '=') + " $TOPNAME$");
    bbs.add_config("TOP_TEN 40");
  }
  const std::string faulted = bbs.file(c.file);
  const std::string kept = e2e::read_file(faulted);
  long long limit = -1;
  switch (c.fault) {
    case Fault::kDirectory:
      std::remove(faulted.c_str());
      e2e::make_dirs(faulted + "/x");
      break;
    case Fault::kMissing:
      std::remove(faulted.c_str());
      break;
    case Fault::kVanishing:
      // Removed by the command run after the first catalogue's rewrite,
      // after the walk has begun.
      bbs.add_config("EXEC_LINE rm -f files/a002/files.bbs");
      break;
    case Fault::kFullDisk:
      limit = kLimitBelowBigCatalogue;
      if (std::string(c.job) == "-b") limit = 1000;
      break;
  }

  const child::Result faulty = run_job(bbs, c.job, limit);
  EXPECT_FALSE(faulty.killed) << faulty.output;
  if (c.reported != nullptr) {
    std::string reported = c.reported;
    if (reported.find('@') != std::string::npos)
      reported.replace(reported.find('@'), 1, bbs.root());
    EXPECT_NE(faulty.output.find(reported), std::string::npos) << reported << "\n" << faulty.output;
  }
  const bool catalogue_gone =
      std::string(c.file) == "files/a002/files.bbs" && c.fault != Fault::kFullDisk;
  if (!catalogue_gone) bbs.check(counting ? 1 : 0, counting, "after the fault");
  // A list cut by the full disk is not left in place.
  if (std::string(c.job) == "-b" && c.fault == Fault::kFullDisk) {
    EXPECT_FALSE(e2e::exists(bbs.file("BESTDL.MEC")));
  }

  // Repair and run again.
  std::filesystem::remove_all(faulted);
  if (kept != "<missing>") e2e::write_file(faulted, kept);
  if (c.fault == Fault::kVanishing || c.fault == Fault::kMissing)
    e2e::write_file(faulted, bbs.original(1));
  if (c.fault == Fault::kVanishing) {
    // The configuration without the command.
    std::string config = e2e::read_file(bbs.file("tly.cfg"));
    config = config.substr(0, config.find("EXEC_LINE"));
    e2e::write_file(bbs.file("tly.cfg"), config);
  }
  const child::Result repaired = run_job(bbs, c.job);
  // No error but the snapshot that a first run does not find.
  for (const std::string& line : e2e::lines_of(repaired.output)) {
    if (line.rfind("- ", 0) == 0 && line.find("BINK.SNP: No such file") == std::string::npos)
      ADD_FAILURE() << "after the repair: " << line;
  }
  const bool dropped = counting && c.fault == Fault::kMissing;
  bbs.check(counting ? 1 : 0, false, "after the repair", dropped ? 1 : SIZE_MAX);
  EXPECT_FALSE(e2e::exists(bbs.file("logs/BINK.SNP.JNL")));
  if (std::string(c.job) == "-b") {
    EXPECT_NE(e2e::read_file(bbs.file("BESTDL.MEC")).find("F00"), std::string::npos);
    EXPECT_NE(e2e::read_file(bbs.file("FULL.MEC")).find("F00"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FaultE2E, ::testing::ValuesIn(kCases));

// A host whose soft limit of open files is low (the usual one is 1,024): a
// log into more catalogues than it allows to hold open with their backups
// is still counted whole in one run.
TEST(OpenFilesFaultE2E, LogIntoManyCataloguesCountedInOneRunUnderALowSoftLimit) {
  constexpr int kAreas = 40;
  rlimit own{};
  getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_max < 4 * kAreas) GTEST_SKIP() << "the hard limit is too low to raise";
  generated::Bbs bbs(kAreas, 2, 13);
  bbs.write_log(600);
  child::Options options;
  options.dir = bbs.root();
  options.env = {{"TLY_DRIVE_C", bbs.root()}, {"TZ", "UTC0"}};
  options.open_files_soft_limit = kAreas / 2;
  const child::Result run = child::run(e2e::tly32_exe(), {"-m"}, options);
  EXPECT_FALSE(run.killed) << run.output;
  for (const std::string& line : e2e::lines_of(run.output)) {
    if (line.rfind("- ", 0) == 0 && line.find("BINK.SNP: No such file") == std::string::npos)
      ADD_FAILURE() << line;
  }
  bbs.check(1, false, "after one run");
}

}  // namespace
