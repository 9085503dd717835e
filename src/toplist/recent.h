// The downloads of a recent period, from the statistics file (DL_STATS):
// one line per counted download, "YY MM DD hh mm ss SIZE NAME.EXT AREA" with
// the year of the line's writing less 1900, the rest from the log line.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/clock.h"

// The fields of one statistics line; `file_and_area` is the rest of the line,
// the file name and the area's name with one blank between (both may hold
// blanks).
struct Stats_Line {
  int year = 0;  // of the line's writing, full
  int month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string file_and_area;
};

// Reads one statistics line; false for a line of another form (an unknown
// month, a field out of its range).
bool tly_parse_stats_line(const std::string& line, Stats_Line& out);

// Seconds on a local calendar scale (days since 1970-01-01 times 86400 plus
// the time of day), to compare local dates and times.
int64_t tly_local_seconds(int year, int month, int day, int hour, int minute, int second);

// The download's local time on that scale. The line holds the year of its
// writing, which follows the download: a date that would lie after the
// writing (after `now`, or after the end of the line's year) is of the year
// before, so a line written on New Year's Day keeps December's download in
// December.
int64_t tly_download_time(const Stats_Line& line, const platform::LocalTime& now);

// The downloads of each file in the period, by "NAME AREA" in upper case.
class Recent_Downloads {
 public:
  void add(const std::string& file_and_area);
  int32_t count(const std::string& name, const std::string& area) const;

 private:
  std::unordered_map<std::string, int32_t> counts_;
};

// Counts the lines of `statfile` whose download lies within the `days` days
// before `now`. A missing file holds no downloads; false when it exists but
// cannot be read (reported).
bool tly_read_recent(const std::string& statfile, int32_t days, const platform::LocalTime& now,
                     Recent_Downloads& out);
