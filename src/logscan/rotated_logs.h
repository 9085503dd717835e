// The files that logrotate leaves of a log: found by their names beside the
// log (or where ROTATED_LOG says), ordered by age, newest first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where and under which names the rotated files of one log are looked for.
struct RotatedNames {
  // The folder (drive and folder of a DOS path, with its separator; empty:
  // the working folder).
  std::string folder;
  // File name patterns, each with one placeholder, its last `#` or `*`:
  // `#` a rotation's number (digits, the smallest the newest), `*` a date as
  // `dateformat` writes it (the lexically greatest the newest). Each name
  // may be followed by `.gz`.
  std::vector<std::string> patterns;
  // The `*` of the patterns must begin with a digit and hold digits, `-`
  // and `_` only (logrotate's own date formats).
  bool digit_dates = false;
  // An explicit file, as it is named (no patterns then).
  std::string file;
};

// What ROTATED_LOG `setting` (empty when the log has none) says for
// `logfile`: none (a value beginning with 0: empty patterns and file), a
// folder (ending with a separator, or naming a folder `is_folder` is true
// for) holding logrotate's names of the log, a pattern (with `#` or `*`),
// or a single file. Without a setting: logrotate's names beside the log,
// numbered (`max.log.1`) and dated (`max.log-20261210`), plain or `.gz`.
RotatedNames rdl_rotated_names(const std::string& logfile, const std::string& setting,
                               bool is_folder);

// One name of a folder that a pattern matched.
struct RotatedFile {
  std::string name;
  size_t pattern = 0;    // which pattern matched it
  std::string key;       // what the placeholder stands for
  bool numbered = false;  // the placeholder is `#`
  bool compressed = false;
  int64_t mtime = 0;     // set by the caller, to order the patterns
};

// Whether the folder entry `name` is a rotated file by `names`; fills `file`
// (but mtime) when it is. Names are compared without regard to ASCII case.
bool rdl_match_rotated(const RotatedNames& names, const std::string& name, RotatedFile* file);

// Orders the matched files newest first: by key within a pattern, and the
// patterns by the latest time among their files (the newest first). Of a
// plain file and its `.gz` (a compression that did not finish), the plain
// one is kept.
void rdl_order_rotated(std::vector<RotatedFile>& files);

// The rotated files of `logfile` (as DOS paths), newest first, as ROTATED_LOG
// `setting` names them. false (reported) when the folder cannot be read:
// it may hold transfers.
bool rdl_find_rotated(const std::string& logfile, const std::string& setting,
                      std::vector<std::string>* newest_first);
