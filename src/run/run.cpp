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

  int status = tly_read_configfile(cfg_file);
  if (status == 0) return 0;

  uti_log(':', " ");
  uti_log(':', "Startup TLY V%s ... ", TLY_VERSION);

  if (tly_max_version() == 2) {
    areas = tly_read_area_dat_v2(tly_area_dat());
  } else if (tly_max_version() == 3 && platform::kBuildFlavour == platform::Flavour::Os2) {
    // The OS/2 program also reads the area file of the 3.xx BBS.
    areas = tly_read_area_dat_v3(tly_area_dat());
  }
  // An area file read in part would pass the transfers into the missing
  // areas over, and the maintenance and the lists would miss them.
  if (areas < 0) return 0;

  // A run stopped while it replaced a log's catalogues and snapshot is
  // completed before any job reads them.
  if (flg_logcount || flg_update || flg_bestdown) {
    for (const std::string& snapshot : snaplist.elems) uti_roll_forward(uti_journal_path(snapshot));
  }

  if (flg_logcount) status = tly_process_logfiles();
  if (flg_update) status = tly_update_filesbbs(areas);
  if (flg_bestdown) status = tly_generate_bestdown();
  return status;
}
