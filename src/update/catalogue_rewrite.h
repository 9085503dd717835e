// The rewrite of one catalogue: every entry line gets its counter field in the
// configured form, the old text goes to a backup, and the configured commands
// run afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/entry.h"
#include "platform/host_text.h"

class ReplaceBatch;

// Rewrites the catalogue `filesbbs`, keeping the lines as read in
// `filessav`; raises `files` once per entry line. Where file names have
// case (a POSIX host), an entry of a file in `download_dir` is named as the
// file is spelt there, and the catalogue keeps the line ends of its first
// line; otherwise names are upper-cased and lines end with CR LF. The new catalogue is
// written to a temporary file beside it and renamed over it. 1 when the
// catalogue was rewritten, 0 when it kept its old content (reported). With
// `batch` (no EXEC_LINE commands wait for the catalogue) the backup and the
// new catalogue join the batch, which puts them in place together with
// others; without it they are put in place here and the commands run.
int upd_process_filesbbs(const std::string& filesbbs, const std::string& filessav, int& files,
                         ReplaceBatch* batch = nullptr,
                         const std::string& download_dir = std::string());

// "File %s not rewritten, its old content is kept".
void upd_report_not_rewritten(const std::string& filesbbs);

// Cleans one line in place: TRUNC_LINE cuts it, KILL_ASC255 and KILL_CTRLZ
// replace the bytes 255 and 27 by the KILL_CHAR character. A KILL_CHAR of
// code 0 removes those bytes instead.
void uti_kill_chars(std::string& line);

// The settings a catalogue line's rewrite follows, read once for all the
// lines of a catalogue.
struct LineRewrite {
  int32_t trunc_line = 0;
  bool kill_asc255 = false;
  bool kill_ctrlz = false;
  char kill_char = ' ';
  CounterStyle counter;
  // The folder whose files spell the entries' names; none: names are
  // upper-cased.
  const platform::FolderSpelling* names = nullptr;
};
LineRewrite upd_line_rewrite();

// One catalogue line as the rewrite leaves it (cleaned, and an entry line
// composed anew with its counter field); `files` is raised for an entry line.
std::string upd_rewrite_line(std::string_view line, int& files);
// The same into `rewritten`, whose room is used again from line to line.
void upd_rewrite_line_into(std::string_view line, std::string& rewritten, int& files,
                           const LineRewrite& how);
