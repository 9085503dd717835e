/*
 * Turns a text file of keyword lines into global settings, lists and two blank top-download
 * tables. Each row of kSettings and kLists ties a keyword to the global that receives its value,
 * and resetting, reading and listing keywords all walk these rows. tly_read_configfile restores
 * the defaults, hands the lines one by one to apply_line, then rewinds the lists and sizes the
 * tables from TOP_TEN. The accessors read the same globals, which hold their defaults only after a
 * reset or a read.
 */
#include "config/config.h"

#include <algorithm>

#include "common/log.h"
#include "common/text.h"
#include "platform/errors.h"
#include "platform/text_reader.h"

const char* const TLY_VERSION = TLY_PROJECT_VERSION;

std::string TOP_TEN_V, TOP_TEN_MIN_V, END_ACTION_V, DEBUG_V, FILESBBS_V, FILESNEW_V, FILESSAV_V,
    LEFT_TLY_V, RGHT_TLY_V, MAX_TLYLEN_V, ZERO_PADDING_V, AREA_DAT_V, MAXFILES_V, SEEK_MAX_V,
    BESTDL_FILE_V, FULL_BESTDL_V, LASTRUN_FILE_V, IGNORE_TICDOWN_V, TIC_PRE_V, FBP_LOG_V,
    KILL_CTRLZ, KILL_ASC255, KILL_CHAR, TRUNC_LINE, DL_LOG_V, BBS_LINES_V, MAX_VERSION_V,
    XE_LOGFILE_V;
std::string BESTDL_FORM_V, BESTDL_DAYS_V, FULL_FORM_V, FULL_DAYS_V, BBS_CHARSET_V;
std::string LOCK_WAIT_V;

StrList<std::string> loglist, snaplist, excllist, headlist, firstheadlist, bodylist, footlist,
    lastfootlist, filllist, execlist, translist, rotlist;
int HEADER_LINES, FIRST_HEADER_LINES, FOOTER_LINES, LAST_FOOTER_LINES;

std::vector<dl_entry> dl_rec, dl_rec_full;

namespace {

// The size of one table position in the BBS programs' memory, for the debug
// messages about the tables.
constexpr long long kDlEntryBytes = 512 + 4 + 1024 + 4;

// Keywords are written in upper case, because get_cfg_value raises only the line's word. It
// accepts a longer word too, so a new keyword that begins with an existing one, such as TOP_TEN_X
// beside TOP_TEN, has to stand above it or it is never reached.
struct Setting {
  const char* keyword;
  std::string* value;
  const char* default_value;
};

// In the order in which every line is tried.
const Setting kSettings[] = {
    {"TOP_TEN", &TOP_TEN_V, "15"},
    {"MIN_TLY_COUNT", &TOP_TEN_MIN_V, "10"},
    {"END_ACTION", &END_ACTION_V, "BRE"},
    {"DEBUG", &DEBUG_V, "0"},
    {"FILESBBS", &FILESBBS_V, "FILES.BBS"},
    {"FILESNEW", &FILESNEW_V, "FILES.NEW"},
    {"FILESSAV", &FILESSAV_V, "FILES.SAV"},
    {"LEFT_TLY", &LEFT_TLY_V, "["},
    {"RGHT_TLY", &RGHT_TLY_V, "]"},
    {"MAX_TLYLEN", &MAX_TLYLEN_V, "2"},
    {"ZERO_PADDING", &ZERO_PADDING_V, "1"},
    {"AREA_DAT", &AREA_DAT_V, "AREA.DAT"},
    {"MAXFILES", &MAXFILES_V, "MAXFILES.IDX"},
    {"SEEK_MAXFILES", &SEEK_MAX_V, "0"},
    {"BESTDL_FILE", &BESTDL_FILE_V, ".\\BESTDL.MEC"},
    {"FULL_BESTDL", &FULL_BESTDL_V, "0"},
    {"BESTDL_FORM", &BESTDL_FORM_V, "MECCA"},
    {"BESTDL_DAYS", &BESTDL_DAYS_V, "0"},
    {"FULL_FORM", &FULL_FORM_V, "MECCA"},
    {"FULL_DAYS", &FULL_DAYS_V, "0"},
    {"BBS_CHARSET", &BBS_CHARSET_V, "CP437"},
    {"TIMESTAMP", &LASTRUN_FILE_V, ".\\LASTRUN.DAT"},
    {"TLY_LOGFILE", &TLY_LOGFILE_V, ".\\TLY.LOG"},
    {"IGNORE_TICDOWN", &IGNORE_TICDOWN_V, "0"},
    {"TIC_BEFORE_FILE", &TIC_PRE_V, "0"},
    {"FBP_LOG", &FBP_LOG_V, "0"},
    {"KILL_CTRLZ", &KILL_CTRLZ, "0"},
    {"KILL_ASC255", &KILL_ASC255, "0"},
    {"KILL_CHAR", &KILL_CHAR, " "},
    {"TRUNC_LINE", &TRUNC_LINE, "0"},
    {"DL_STATS", &DL_LOG_V, "0"},
    {"BBS_LINES", &BBS_LINES_V, "24"},
    {"MAX_VERSION", &MAX_VERSION_V, "2"},
    {"XE_LOGFILE", &XE_LOGFILE_V, "0"},
    {"LOCK_WAIT", &LOCK_WAIT_V, "600"},
};

struct ListSetting {
  const char* keyword;
  StrList<std::string>* list;
  int* counter;  // lines of a template keyword, or nullptr
};

// Tried after all of kSettings, so a list keyword that began with a setting's keyword would be
// taken by the setting.
const ListSetting kLists[] = {
    {"LOGFILE", &loglist, nullptr},
    {"SNAPSHOT", &snaplist, nullptr},
    {"EXCLUDE", &excllist, nullptr},
    {"LIST_HEAD", &headlist, &HEADER_LINES},
    {"FIRST_LIST_HEAD", &firstheadlist, &FIRST_HEADER_LINES},
    {"LIST_BODY", &bodylist, nullptr},
    {"LIST_FOOTER", &footlist, &FOOTER_LINES},
    {"LAST_LIST_FOOTER", &lastfootlist, &LAST_FOOTER_LINES},
    {"FILL_LINE", &filllist, nullptr},
    {"EXEC_LINE", &execlist, nullptr},
    {"DRV_TRANSLATE", &translist, nullptr},
    {"ROTATED_LOG", &rotlist, nullptr},
};

// Logged once the value is in force, so that "DEBUG 1" shows itself.
void log_keyword(const char* keyword, const std::string& value) {
  // The debug state comes from DEBUG_V itself, which a reset puts to "0", so lines above "DEBUG 1"
  // in the file go unlogged.
  if (tly_debug()) uti_log(':', "Keyword : %s -- Value %s", keyword, value.c_str());
}

// The first matching row ends the search, and a line that matches none is passed over without a
// message. A setting given twice keeps the later value, while a list keyword given twice adds a
// second element.
void apply_line(const std::string& line) {
  std::string value;
  for (const Setting& s : kSettings) {
    if (get_cfg_value(line, s.keyword, value)) {
      *s.value = value;
      log_keyword(s.keyword, value);
      return;
    }
  }
  for (const ListSetting& l : kLists) {
    if (get_cfg_value(line, l.keyword, value)) {
      log_keyword(l.keyword, value);
      if (l.counter) ++*l.counter;
      uti_add_to_list(*l.list, value);
      return;
    }
  }
}

}  // namespace

std::vector<std::string> tly_config_keywords() {
  std::vector<std::string> keywords;
  for (const Setting& s : kSettings) keywords.push_back(s.keyword);
  for (const ListSetting& l : kLists) keywords.push_back(l.keyword);
  return keywords;
}

void tly_reset_config() {
  for (const Setting& s : kSettings) *s.value = s.default_value;
  for (const ListSetting& l : kLists) *l.list = StrList<std::string>();
  // Zeroed together with the lists they count, or a second read would add to the first one's
  // figures.
  HEADER_LINES = FIRST_HEADER_LINES = FOOTER_LINES = LAST_FOOTER_LINES = 0;
  dl_rec.clear();
  dl_rec_full.clear();
}

// For example, "debugging 1" splits at the first blank into the word DEBUGGING and the value 1.
// Only a space separates: a line with just a tab matches nothing, nor does one that begins with a
// blank, whose word is empty. On a return of 0 `value` is unchanged.
int get_cfg_value(const std::string& line, const char* keyword, std::string& value) {
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return 0;
  std::string word = line.substr(0, blank);
  uti_strupr(word);
  // The word may go on behind the keyword ("DEBUGGING" sets DEBUG).
  if (word.rfind(keyword, 0) != 0) return 0;
  value = line.substr(blank + 1);
  uti_dellblank(value);
  uti_delrblank(value);
  return 1;
}

// A return of 0 leaves both top tables empty, since they are sized last. The settings then hold
// the defaults if the open failed, or also the values of lines already applied if reading stopped
// later.
int tly_read_configfile(const std::string& path) {
  tly_reset_config();
  platform::TextReader file;
  if (!file.open(path)) {
    uti_perror(platform::_strerror(path));
    return 0;
  }
  std::string line;
  while (uti_read_area_line(file, line)) {
    // Tested before comments are stripped, so a zero byte within a comment rejects the file too.
    if (line.find('\0') != std::string::npos) {
      // A binary file given by mistake: running on with defaults could
      // rewrite catalogues in a way the sysop never asked for.
      uti_log('-', "Config-File %s is not a text file", uti_path_shown(path).c_str());
      return 0;
    }
    uti_strip_comments(line);
    apply_line(line);
  }
  // The end of the loop alone does not prove that the whole file was read; this check tells a read
  // error from the end of the file.
  if (!file.ok()) {
    // Settings read in part: the run could count into the wrong places.
    platform::set_last_error(file.error());
    uti_perror(platform::_strerror(path));
    return 0;
  }
  file.close();

  // tly_get_logfile starts wherever the cursors stand and does not rewind them itself.
  for (const ListSetting& l : kLists) l.list->rewind();

  // TOP_TEN_V is rewritten too, so that tly_top_ten agrees with the tables' size. 150 becomes "99"
  // with 104 records, -3 becomes "0" with 5, and the default 15 gives 20 records, logged as 20 *
  // 1544 = 30880 bytes.
  int32_t n = uti_atoi(TOP_TEN_V);
  if (n > 99) TOP_TEN_V = uti_itoa(99);
  if (n < 0) TOP_TEN_V = "0";
  // Positions above 99 are never filled, so the tables need no more.
  int32_t positions = n < 0 ? 0 : (n > 99 ? 99 : n);
  size_t records = static_cast<size_t>(positions) + 5;
  long long bytes = static_cast<long long>(records) * kDlEntryBytes;
  if (tly_debug()) uti_log(':', "Allocating %lld bytes of memory for top-ten", bytes);
  dl_rec.assign(records, dl_entry());
  if (tly_debug()) uti_log(':', "Allocation %lld bytes of memory for full top-ten", bytes);
  dl_rec_full.assign(records, dl_entry());

  // The one value whose case is folded here, default included: "bre" is handed out as "BRE", while
  // BESTDL_FORM, for one, stays as typed.
  uti_strupr(END_ACTION_V);
  return 1;
}

int32_t tly_top_ten() {
  return uti_atoi(TOP_TEN_V);
}
int32_t tly_top_ten_min() {
  return uti_atoi(TOP_TEN_MIN_V);
}
// Like the other text accessors, this returns a reference to the global itself, so a later read or
// reset changes the text under a caller that kept it.
const std::string& tly_end_action() {
  return END_ACTION_V;
}
int32_t tly_debug() {
  return uti_atoi(DEBUG_V);
}
const std::string& tly_filesbbs() {
  return FILESBBS_V;
}
const std::string& tly_filesnew() {
  return FILESNEW_V;
}
const std::string& tly_filessav() {
  return FILESSAV_V;
}
// Only the first character counts: "[[" gives '[', and an empty value gives a zero character.
char tly_left_tly() {
  return LEFT_TLY_V.empty() ? '\0' : LEFT_TLY_V[0];
}
char tly_rght_tly() {
  return RGHT_TLY_V.empty() ? '\0' : RGHT_TLY_V[0];
}
int32_t tly_max_tlylen() {
  return uti_atoi(MAX_TLYLEN_V);
}
int32_t tly_zero_padding() {
  return uti_atoi(ZERO_PADDING_V);
}
const std::string& tly_area_dat() {
  return AREA_DAT_V;
}
const std::string& tly_maxfiles() {
  return MAXFILES_V;
}
int32_t tly_seek_maxfiles() {
  return uti_atoi(SEEK_MAX_V);
}
const std::string& tly_bestdl_file() {
  return BESTDL_FILE_V;
}
// Handed out as text although the default is "0", so a test for an empty text does not tell
// whether the keyword was given.
const std::string& tly_full_bestdl() {
  return FULL_BESTDL_V;
}
const std::string& tly_bestdl_form() {
  return BESTDL_FORM_V;
}
int32_t tly_bestdl_days() {
  return uti_atoi(BESTDL_DAYS_V);
}
const std::string& tly_full_form() {
  return FULL_FORM_V;
}
int32_t tly_full_days() {
  return uti_atoi(FULL_DAYS_V);
}
const std::string& tly_bbs_charset() {
  return BBS_CHARSET_V;
}
const std::string& tly_lastrun_file() {
  return LASTRUN_FILE_V;
}
const std::string& tly_logfile() {
  return TLY_LOGFILE_V;
}
int32_t tly_ignore_ticdown() {
  return uti_atoi(IGNORE_TICDOWN_V);
}
int32_t tly_tic_pre() {
  return uti_atoi(TIC_PRE_V);
}
const std::string& tly_fbp_log() {
  return FBP_LOG_V;
}
int32_t tly_kill_ctrlz() {
  return uti_atoi(KILL_CTRLZ);
}
int32_t tly_kill_asc255() {
  return uti_atoi(KILL_ASC255);
}
char tly_kill_char() {
  // The default, a blank, holds no digits and stands for the blank itself.
  if (KILL_CHAR.find_first_of("0123456789") == std::string::npos) return ' ';
  // Only the low eight bits are kept: 255 stays 255, and 256 becomes 0.
  return static_cast<char>(uti_atoi(KILL_CHAR) & 0xFF);
}
int32_t tly_trunc_line() {
  return uti_atoi(TRUNC_LINE);
}
const std::string& tly_dl_log() {
  return DL_LOG_V;
}
int32_t tly_bbs_lines() {
  return uti_atoi(BBS_LINES_V);
}
int32_t tly_max_version() {
  return uti_atoi(MAX_VERSION_V);
}
// "LOCK_WAIT -5" gives 0; without the keyword the result is 600.
int32_t tly_lock_wait() {
  return std::max<int32_t>(uti_atoi(LOCK_WAIT_V), 0);
}
const char* tly_version() {
  return TLY_VERSION;
}
// apply_line adds one for each LIST_HEAD line it meets, so three such lines give 3.
int tly_header_lines() {
  return HEADER_LINES;
}
int tly_first_header_lines() {
  return FIRST_HEADER_LINES;
}
int tly_footer_lines() {
  return FOOTER_LINES;
}
int tly_last_footer_lines() {
  return LAST_FOOTER_LINES;
}
