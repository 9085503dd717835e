// The download statistics file (DL_STATS): one line per counted download,
// "%02d %02d %02d %02d %02d %02d %d %s%s %s": year - 1900, month, day, hour,
// minute, second, the file's size, file name and extension, area name.
#pragma once

#include <string>
#include <utility>

#include "logscan/download_record.h"
#include "platform/text_writer.h"

// The statistics line of a record, for a file of `size` bytes in `year`.
std::string rdl_statistics_line(const dl_found_rec& record, int year, long long size);

// Appends statistics lines to one file, keeping it open between lines. A file
// name that begins with '0' switches the statistics off.
class StatisticsFile {
 public:
  explicit StatisticsFile(std::string path) : path_(std::move(path)) {}
  // Appends the line of `record` (the file `record.path` must exist: its
  // size goes into the line). Failures are reported; none stops the caller.
  void append(const dl_found_rec& record);
  // Closes the file; a failed write or close is reported.
  void close();
  ~StatisticsFile() { close(); }

 private:
  std::string path_;
  platform::TextWriter file_;
};

// Appends the statistics line of `record` to `statfile`.
void uti_write_download(const std::string& statfile, const dl_found_rec& record);
