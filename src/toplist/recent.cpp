/*
 * Counts how often each file was downloaded in a recent period, from one pass over the statistics
 * file. Each line is parsed, its time is put on a scale of plain local seconds, and it is added to
 * the caller's counters if it lies in the period. Adding and looking up fold the key to upper case
 * alike, so the catalogue's spelling does not matter.
 */
#include "toplist/recent.h"

#include <algorithm>
#include <limits>

#include "common/log.h"
#include "common/text.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text_reader.h"

namespace {

// Reads an unsigned decimal field of at least one digit ending at a blank.
bool field(const std::string& line, size_t& pos, long long& value) {
  const size_t start = pos;
  value = 0;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
    // Past this bound further digits are consumed but not added, so a digit run of any length
    // cannot overflow and still fails the range checks.
    if (value < 1000000000000LL) value = value * 10 + (line[pos] - '0');
    ++pos;
  }
  if (pos == start || pos >= line.size() || line[pos] != ' ') return false;
  ++pos;
  return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count to the year before, which puts the leap day at the year's end: 1
  // March is day 0, 1 January day 306.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string key(std::string file_and_area) {
  uti_strupr(file_and_area);
  return file_and_area;
}

}  // namespace

bool tly_parse_stats_line(const std::string& line, Stats_Line& out) {
  long long v[7];
  size_t pos = 0;
  // The seventh number, the size, must be there but is not kept.
  for (long long& value : v) {
    if (!field(line, pos, value)) return false;
  }
  const long long kYearMax = 100000;
  if (v[0] > kYearMax || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 ||
      v[5] > 60) {
    return false;
  }
  out.year = static_cast<int>(v[0]) + 1900;
  out.month = static_cast<int>(v[1]);
  out.day = static_cast<int>(v[2]);
  out.hour = static_cast<int>(v[3]);
  out.minute = static_cast<int>(v[4]);
  out.second = static_cast<int>(v[5]);
  out.file_and_area = line.substr(pos);
  // A file name and an area's name, neither empty.
  const size_t blank = out.file_and_area.find(' ');
  // The name may hold blanks, so this does not split the two: "FOO.ZIP" alone is refused.
  return blank != std::string::npos && blank > 0 && blank + 1 < out.file_and_area.size();
}

int64_t tly_local_seconds(int year, int month, int day, int hour, int minute, int second) {
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

int64_t tly_download_time(const Stats_Line& line, const platform::LocalTime& now) {
  const int64_t written_by =
      std::min(tly_local_seconds(now.year, now.month, now.day, now.hour, now.minute, now.second),
               tly_local_seconds(line.year, 12, 31, 23, 59, 60));
  int64_t t =
      tly_local_seconds(line.year, line.month, line.day, line.hour, line.minute, line.second);
  // Read on 2027-01-01 00:30, "127 12 31 23 50 00" would lie ahead, so it becomes 2026-12-31
  // 23:50.
  if (t > written_by) {
    t = tly_local_seconds(line.year - 1, line.month, line.day, line.hour, line.minute, line.second);
  }
  return t;
}

void Recent_Downloads::add(const std::string& file_and_area) {
  int32_t& n = counts_[key(file_and_area)];
  // A full counter stays at its maximum.
  if (n < std::numeric_limits<int32_t>::max()) ++n;
}

int32_t Recent_Downloads::count(const std::string& name, const std::string& area) const {
  const auto found = counts_.find(key(name + " " + area));
  return found == counts_.end() ? 0 : found->second;
}

bool tly_read_recent(const std::string& statfile, int32_t days, const platform::LocalTime& now,
                     Recent_Downloads& out) {
  platform::TextReader reader;
  if (!reader.open(statfile)) {
    if (!platform::file_exists(statfile)) return true;  // no download counted yet
    uti_perror(platform::_strerror(statfile));
    return false;
  }
  const int64_t end =
      tly_local_seconds(now.year, now.month, now.day, now.hour, now.minute, now.second);
  // Widened first, as 32 bits overflow beyond 24855 days.
  const int64_t begin = end - static_cast<int64_t>(days) * 86400;
  std::string text;
  Stats_Line line;
  int64_t unread = 0;
  while (reader.read_line(text)) {
    if (text.empty()) continue;
    if (!tly_parse_stats_line(text, line)) {
      ++unread;
      continue;
    }
    const int64_t t = tly_download_time(line, now);
    // With one day and now at 03:00:00, yesterday's 03:00:00 is out and 03:00:01 is in.
    if (t > begin && t <= end) out.add(line.file_and_area);
  }
  // The loop also ends on a read error; `out` then keeps what was counted so far.
  if (!reader.ok()) {
    platform::set_last_error(reader.error());
    uti_perror(platform::_strerror(statfile));
    return false;
  }
  if (unread > 0) {
    uti_log('-', "%lld lines of %s are no statistics lines", static_cast<long long>(unread),
            uti_path_shown(statfile).c_str());
  }
  return true;
}
