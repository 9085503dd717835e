#include "logscan/snapshot.h"

#include "common/log.h"
#include "logscan/log_parser.h"
#include "platform/platform.h"

void rdl_trim_line(std::string& text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 32) text.pop_back();
}

namespace {

// The stored line: the first line of the snapshot, when a line end closes
// it. False when the snapshot cannot be opened (reported) or holds no such
// line.
bool read_stored_line(const std::string& snapshot, std::string& stored) {
  platform::TextReader file;
  if (!file.open(snapshot)) {
    uti_perror(platform::_strerror(snapshot));
    return false;
  }
  bool had_line_end = false;
  if (!file.read_line(stored, &had_line_end) || !had_line_end) return false;
  rdl_trim_line(stored);
  return true;
}

}  // namespace

bool rdl_skip_to_line(platform::TextReader& stream, const std::string& stored,
                      std::string& last_line) {
  // Every line read is compared, time-stamped or not: the stored line is
  // found when the last time-stamped line read equals it.
  std::string line;
  while (stream.read_line(line)) {
    if (rdl_is_time_stamped(line)) {
      last_line = line;
      rdl_trim_line(last_line);
    }
    if (last_line == stored) return true;
  }
  return false;
}

int rdl_ignore_lines(const std::string& logfile, const std::string& snapshot,
                     platform::TextReader& stream, std::string& last_line,
                     std::string* not_found) {
  if (!stream.open_shared(logfile)) {
    uti_perror(platform::_strerror(logfile));
    return 0;
  }
  std::string stored;
  if (!read_stored_line(snapshot, stored)) return 1;
  if (rdl_skip_to_line(stream, stored, last_line)) return 1;

  // Not found: the log was rotated, cleared or replaced, so it is read again
  // from its beginning, and nothing read in the search stands for what this
  // run read.
  if (not_found != nullptr) *not_found = stored;
  last_line.clear();
  stream.close();
  if (!stream.open_shared(logfile)) {
    uti_perror(platform::_strerror(logfile));
    return 0;
  }
  return 1;
}
