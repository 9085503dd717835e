#include "logscan/snapshot.h"

#include <cerrno>

#include "common/log.h"
#include "logscan/log_parser.h"
#include "platform/errors.h"
#include "platform/text_reader.h"

void rdl_trim_line(std::string& text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 32) text.pop_back();
}

namespace {

enum class Stored { kNone, kLine, kFailed };

// The stored line: the first line of the snapshot, when a line end closes
// it. Only a snapshot that does not exist stands for a first run: any other
// failure to open or read it is kFailed, and the log must not be read, or it
// would be counted again from its beginning. Every failure is reported.
Stored read_stored_line(const std::string& snapshot, std::string& stored) {
  platform::TextReader file;
  if (!file.open(snapshot)) {
    const bool missing = platform::last_error() == ENOENT;
    uti_perror(platform::_strerror(snapshot));
    return missing ? Stored::kNone : Stored::kFailed;
  }
  bool had_line_end = false;
  const bool read = file.read_line(stored, &had_line_end);
  if (!file.ok()) {
    platform::set_last_error(file.error());
    uti_perror(platform::_strerror(snapshot));
    return Stored::kFailed;
  }
  if (!read || !had_line_end) return Stored::kNone;
  rdl_trim_line(stored);
  return Stored::kLine;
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
  switch (read_stored_line(snapshot, stored)) {
    case Stored::kNone:
      return 1;
    case Stored::kFailed:
      stream.close();
      return 0;
    case Stored::kLine:
      break;
  }
  if (rdl_skip_to_line(stream, stored, last_line)) return 1;
  // A read error is no end of the log: the stored line may lie behind it.
  if (!stream.ok()) {
    platform::set_last_error(stream.error());
    uti_perror(platform::_strerror(logfile));
    stream.close();
    return 0;
  }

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
