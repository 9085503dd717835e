// Lookups over three configuration lists: log/snapshot pairs, excluded area
// names and drive translation.
#pragma once

#include <string>

// The next LOGFILE/SNAPSHOT pair: 1, or 0 (texts unchanged) when either list
// has no element left.
int tly_get_logfile(std::string& logfile, std::string& snapshot);

// Where the `pair`-th log (counted from 0) is rotated to: the ROTATED_LOG
// element in the same position (a file, a folder or a pattern; a value
// beginning with 0 means none), else an empty text: logrotate's names
// beside the log.
std::string tly_rotated_logfile(size_t pair);

// 1 when an EXCLUDE element is a beginning of `name` (with case).
int tly_area_is_excluded(const std::string& name);

// Replaces the first character of `path` by the first DRV_TRANSLATE element
// whose first character equals it; 0 for an empty path, else 1.
int tly_translate_drive(std::string& path);
