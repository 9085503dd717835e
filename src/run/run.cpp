#include "run/run.h"

#include "areas/area_list.h"
#include "common/dry_run.h"
#include "common/log.h"
#include "common/replace_batch.h"
#include "config/config.h"
#include "logscan/logscan.h"
#include "platform/console.h"
#include "platform/flavour.h"
#include "platform/paths.h"
#include "platform/run_lock.h"
#include "platform/startup.h"
#include "toplist/toplist.h"
#include "update/update.h"

std::string cfg_file = "tly.cfg";
int flg_logcount = 0;
int flg_update = 0;
int flg_bestdown = 0;

namespace {

bool starts_with_option(const std::string& arg, char lower) {
  return arg.size() >= 2 && arg[0] == '-' && (arg[1] == lower || arg[1] == lower - 'a' + 'A');
}

const char* const kNoJobLine =
    "No job asked: -m counts downloads, -u or -i rewrites the catalogues, -b writes the "
    "list (-n beside them: a dry run; -h: help)";

// The usage text: the options, the configuration, the exit statuses and
// where the manual and the example are.
void print_usage(const char* program) {
  const char* const lines[] = {
      "",
      "  -cNAME  read the configuration NAME instead of tly.cfg (glued to the option)",
      "  -m      count the downloads of the configured logs into the catalogues",
      "  -u      rewrite the catalogues changed since the last -u or -i run",
      "  -i      rewrite every catalogue",
      "  -b      write the top-download list(s)",
      "  -n      dry run: read everything, write nothing, show what the run would do",
      "  -h, -?, --help  this text;  --version  the version",
      "",
      "Options are recognised by their first two characters, in either case; the",
      "jobs always run in the order -m, -u/-i, -b. The configuration (tly.cfg in",
      "the working directory by default) names the BBS's area file, the logs and",
      "their snapshots, the list templates and the program's log (TLY.LOG). A",
      "drive X: of the BBS's paths is the folder in TLY_DRIVE_X, if set.",
      "",
      "Exit status: 0 when the configuration cannot be used, else the value of the",
      "last job that ran (-m 0; -u/-i 1, 255 when the last area's catalogue is",
      "missing, 0 when the processed-areas file cannot be written; -b 1, 0 when a",
      "list file cannot be written), and 1 when no job was asked.",
      "",
      "Manual: man tly (doc/tly.1 in the sources). Example BBS and configuration:",
      "share/tly/examples under the installation prefix (examples/ in the sources).",
  };
  platform::console_line(uti_sprintf("tly %s: download counters, top-download lists", TLY_VERSION));
  platform::console_line("");
  platform::console_line(uti_sprintf("Usage: %s [-cNAME] [-n] [-m] [-u | -i] [-b]", program));
  for (const char* line : lines) platform::console_line(line);
}

// What the help options ask for; they are whole words, but -h and -? are
// taken by their first two characters like every other option.
enum class Info { kNone, kUsage, kVersion };
Info info_asked(int argc, char** argv) {
  Info asked = Info::kNone;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || starts_with_option(arg, 'h') || arg.compare(0, 2, "-?") == 0)
      return Info::kUsage;
    if (arg == "--version") asked = Info::kVersion;
  }
  return asked;
}

std::string program_name(const char* argv0) {
  const platform::SplitPath parts = platform::_splitpath(argv0 != nullptr ? argv0 : "");
  return parts.fname.empty() ? "tly32" : parts.fname;
}

// Takes the lock of the BBS's files for this run, waiting for another run
// for LOCK_WAIT seconds; false (reported) when the wait ran out.
bool take_run_lock(platform::RunLock& lock) {
  std::vector<std::string> files{tly_area_dat()};
  for (const std::string& log : loglist.elems) files.push_back(log);
  const int wait = tly_lock_wait();
  std::string busy;
  const bool taken = lock.lock(
      files, wait,
      [wait](const std::string& path) {
        uti_log(':', "Another run of tly holds %s, waiting up to %d seconds",
                uti_path_shown(path).c_str(), wait);
        uti_flush_log();
      },
      &busy);
  if (!taken)
    uti_log('-', "Another run of tly still holds %s after %d seconds: nothing done",
            uti_path_shown(busy).c_str(), wait);
  return taken;
}

}  // namespace

int tly_main(int argc, char** argv) {
  // Help and version read no configuration and write nothing.
  switch (info_asked(argc, argv)) {
    case Info::kUsage:
      print_usage(program_name(argc > 0 ? argv[0] : nullptr).c_str());
      return 0;
    case Info::kVersion:
      platform::console_line(uti_sprintf("tly %s", TLY_VERSION));
      return 0;
    case Info::kNone:
      break;
  }

  platform::keep_freed_memory();
  platform::allow_many_open_files();
  platform::buffer_console();
  int areas = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (starts_with_option(arg, 'c')) {
      cfg_file = arg.substr(2);
      platform::console_line("*** Config-File : " + cfg_file);
    }
    if (starts_with_option(arg, 'u')) flg_update = 1;
    if (starts_with_option(arg, 'b')) flg_bestdown = 1;
    if (starts_with_option(arg, 'm')) flg_logcount = 1;
    if (starts_with_option(arg, 'i')) {
      flg_init = 1;
      flg_update = 1;
    }
    if (starts_with_option(arg, 'n')) flg_dry_run = 1;
  }
  const bool has_job = flg_logcount || flg_update || flg_bestdown;

  uti_keep_log_open();
  int status = tly_read_configfile(cfg_file);
  if (status == 0) {
    if (!has_job) platform::console_line(kNoJobLine);
    uti_close_log();
    return 0;
  }

  uti_log(':', " ");
  uti_log(':', "Startup TLY V%s ... ", TLY_VERSION);
  if (flg_dry_run)
    uti_log(':', "Dry run: nothing is written, the lines below tell what the run would do");

  if (tly_max_version() == 2) {
    areas = tly_read_area_dat_v2(tly_area_dat());
  } else if (tly_max_version() == 3 && platform::kBuildFlavour == platform::Flavour::Os2) {
    // The OS/2 program also reads the area file of the 3.xx BBS.
    areas = tly_read_area_dat_v3(tly_area_dat());
  } else if (tly_max_version() == 4) {
    // The revival's areas, in both programs. Areas that cannot be read as the
    // BBS reads them leave the run without a configuration it can use: jobs
    // without areas would pass over the logs' transfers for good.
    areas = tly_read_area_toml(tly_area_dat());
  }
  // An area file read in part would pass the transfers into the missing
  // areas over, and the maintenance and the lists would miss them.
  if (areas < 0) {
    uti_close_log();
    return 0;
  }

  // One run at a time over a BBS: a run that writes holds the area file and
  // the logs (two configurations of one BBS name the same ones) until it
  // ends. A dry run writes nothing and takes no lock.
  platform::RunLock run_lock;
  if (has_job && !flg_dry_run && !take_run_lock(run_lock)) {
    uti_close_log();
    return 0;
  }

  // A run stopped while it replaced a log's catalogues and snapshot is
  // completed before any job reads them.
  if (has_job) {
    for (const std::string& snapshot : snaplist.elems) uti_roll_forward(uti_journal_path(snapshot));
  }
  // A maintenance run stopped while it put catalogues in place is completed
  // too. Until it is, no job changes a catalogue: the journal would put its
  // older contents over the new ones when it is completed later.
  const bool catalogues_ready = !has_job || uti_roll_forward(uti_journal_path(tly_lastrun_file()));
  if (!catalogues_ready && (flg_logcount || flg_update)) {
    uti_log('-', "Catalogues not changed until the journal %s is completed",
            uti_path_shown(uti_journal_path(tly_lastrun_file())).c_str());
  }

  // The program log is written out after each job, so a crash in a later
  // job loses none of its lines.
  if (flg_logcount && !catalogues_ready) {
    status = 0;
  } else if (flg_logcount && areas == 0) {
    // Without areas every transfer would be passed over and the snapshots
    // moved behind it: the downloads would be lost for good.
    uti_log('-', "No fileareas found: downloads are not counted, the logs stay where they are");
    status = 0;
  } else if (flg_logcount) {
    status = tly_process_logfiles();
    uti_report_owners_not_kept();
    uti_flush_log();
  }
  if (flg_update && !catalogues_ready) {
    status = 0;
  } else if (flg_update) {
    status = tly_update_filesbbs(areas);
    uti_report_owners_not_kept();
    uti_flush_log();
  }
  if (flg_bestdown) {
    status = tly_generate_bestdown();
    uti_report_owners_not_kept();
  }
  if (!has_job) platform::console_line(kNoJobLine);
  uti_close_log();
  return status;
}
