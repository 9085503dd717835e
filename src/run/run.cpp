#include "run/run.h"

#include "areas/area_list.h"
#include "common/log.h"
#include "common/replace_batch.h"
#include "config/config.h"
#include "logscan/logscan.h"
#include "platform/platform.h"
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

}  // namespace

int tly_main(int argc, char** argv) {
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
  }

  uti_keep_log_open();
  int status = tly_read_configfile(cfg_file);
  if (status == 0) {
    uti_close_log();
    return 0;
  }

  uti_log(':', " ");
  uti_log(':', "Startup TLY V%s ... ", TLY_VERSION);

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
    if (areas < 0) {
      uti_close_log();
      return 0;
    }
  }

  // A run stopped while it replaced a log's catalogues and snapshot is
  // completed before any job reads them.
  if (flg_logcount || flg_update || flg_bestdown) {
    for (const std::string& snapshot : snaplist.elems) uti_roll_forward(uti_journal_path(snapshot));
    uti_roll_forward(uti_journal_path(tly_lastrun_file()));
  }

  // The program log is written out after each job, so a crash in a later
  // job loses none of its lines.
  if (flg_logcount && areas == 0) {
    // Without areas every transfer would be passed over and the snapshots
    // moved behind it: the downloads would be lost for good.
    uti_log('-', "No fileareas found: downloads are not counted, the logs stay where they are");
    status = 0;
  } else if (flg_logcount) {
    status = tly_process_logfiles();
    uti_flush_log();
  }
  if (flg_update) {
    status = tly_update_filesbbs(areas);
    uti_flush_log();
  }
  if (flg_bestdown) status = tly_generate_bestdown();
  uti_close_log();
  return status;
}
