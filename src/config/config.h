// The configuration: 34 single-valued settings held as texts, 11 lists, the
// line counters of four template lists and the two top-download tables. The
// rest of the system reads the settings only through the accessors, which
// convert the stored text on every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/strlist.h"

// The program's version text.
extern const char* const TLY_VERSION;

// Single-valued settings, named after their keyword. The log file's name,
// TLY_LOGFILE_V, belongs to the log writer (common/log.h); the reader sets it
// like the others.
extern std::string TOP_TEN_V, TOP_TEN_MIN_V, END_ACTION_V, DEBUG_V, FILESBBS_V, FILESNEW_V,
    FILESSAV_V, LEFT_TLY_V, RGHT_TLY_V, MAX_TLYLEN_V, ZERO_PADDING_V, AREA_DAT_V, MAXFILES_V,
    SEEK_MAX_V, BESTDL_FILE_V, FULL_BESTDL_V, LASTRUN_FILE_V, IGNORE_TICDOWN_V, TIC_PRE_V,
    FBP_LOG_V, KILL_CTRLZ, KILL_ASC255, KILL_CHAR, TRUNC_LINE, DL_LOG_V, BBS_LINES_V, MAX_VERSION_V,
    XE_LOGFILE_V;
// The form and the period of each list, and the character set of the BBS's
// files (BESTDL_FORM, BESTDL_DAYS, FULL_FORM, FULL_DAYS, BBS_CHARSET).
extern std::string BESTDL_FORM_V, BESTDL_DAYS_V, FULL_FORM_V, FULL_DAYS_V, BBS_CHARSET_V;
// How long a run waits for another run over the same BBS (LOCK_WAIT).
extern std::string LOCK_WAIT_V;

// List settings, in file order; the cursor stands at the first element after
// reading.
extern StrList<std::string> loglist, snaplist, excllist, headlist, firstheadlist, bodylist,
    footlist, lastfootlist, filllist, execlist, translist;
// ROTATED_LOG: where each LOGFILE is rotated to (a file, a folder or a
// pattern of names), in the same position.
extern StrList<std::string> rotlist;
extern int HEADER_LINES, FIRST_HEADER_LINES, FOOTER_LINES, LAST_FOOTER_LINES;

// One position of a top-download table.
struct dl_entry {
  std::string name;
  int32_t count = 0;
  std::string desc;  // prepared for the BBS's display compiler, '[' doubled
  int32_t bracket_count = 0;
  std::string description;  // cut like desc, bytes as in the catalogue
  std::string area;         // the area's name
};
// The filtered table and the table over all areas: TOP_TEN + 5 positions,
// position 0 unused.
extern std::vector<dl_entry> dl_rec, dl_rec_full;

// Reads the configuration file; 1 when it was read and both tables exist,
// 0 when it could not be opened (reported).
int tly_read_configfile(const std::string& path);

// Tests one prepared line against one keyword; on a match sets `value` to the
// line's value and returns 1.
int get_cfg_value(const std::string& line, const char* keyword, std::string& value);

// Every keyword the reader knows, in the order it tries them.
std::vector<std::string> tly_config_keywords();

// Every setting back to its default, every list empty (for tests).
void tly_reset_config();

// Accessors.
int32_t tly_top_ten();
int32_t tly_top_ten_min();
const std::string& tly_end_action();
int32_t tly_debug();
const std::string& tly_filesbbs();
const std::string& tly_filesnew();
const std::string& tly_filessav();
char tly_left_tly();
char tly_rght_tly();
int32_t tly_max_tlylen();
int32_t tly_zero_padding();
const std::string& tly_area_dat();
const std::string& tly_maxfiles();
int32_t tly_seek_maxfiles();
const std::string& tly_bestdl_file();
const std::string& tly_full_bestdl();
const std::string& tly_bestdl_form();
int32_t tly_bestdl_days();
const std::string& tly_full_form();
int32_t tly_full_days();
const std::string& tly_bbs_charset();
const std::string& tly_lastrun_file();
const std::string& tly_logfile();
int32_t tly_ignore_ticdown();
int32_t tly_tic_pre();
const std::string& tly_fbp_log();
int32_t tly_kill_ctrlz();
int32_t tly_kill_asc255();
char tly_kill_char();
int32_t tly_trunc_line();
const std::string& tly_dl_log();
int32_t tly_bbs_lines();
int32_t tly_max_version();
// Seconds a run waits for another run's lock; never below 0.
int32_t tly_lock_wait();
const char* tly_version();
int tly_header_lines();
int tly_first_header_lines();
int tly_footer_lines();
int tly_last_footer_lines();
