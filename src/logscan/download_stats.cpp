/*
 * Formats and appends one line per counted download. The file is opened at the first line that
 * needs it and stays open until close() or a failed write; errors are reported and the caller
 * carries on.
 */
#include "logscan/download_stats.h"

#include "common/log.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text_writer.h"

std::string rdl_statistics_line(const dl_found_rec& record, int year, long long size) {
  // The year is printed as an offset from 1900, so 1998 gives 98 but 2026 gives three digits, 126.
  const platform::SplitPath parts = platform::_splitpath(record.path);
  return uti_sprintf("%02d %02d %02d %02d %02d %02d %lld %s%s %s", year - 1900, record.month,
                     record.day, record.hour, record.minute, record.second, size,
                     parts.fname.c_str(), parts.ext.c_str(), record.area.c_str());
}

void StatisticsFile::append(const dl_found_rec& record) {
  if (!path_.empty() && path_[0] == '0') return;
  const platform::LocalTime now = platform::local_now();
  platform::FileStatus status;
  // The size is read before the statistics file is opened, so a missing download adds no line and
  // does not create the file.
  if (!platform::file_stat(record.path, &status)) {
    uti_perror(platform::_strerror(record.path));
    return;
  }
  if (!file_.is_open() && !file_.open(path_, platform::TextWriter::Mode::kAppend)) {
    uti_perror(platform::_strerror(path_));
    return;
  }
  if (!file_.write_line(rdl_statistics_line(record, now.year, status.size))) {
    // Reported once; the file is closed so that the next line tries afresh.
    uti_perror(platform::_strerror(path_));
    file_.close();
  }
}

void StatisticsFile::close() {
  if (file_.is_open() && !file_.close()) uti_perror(platform::_strerror(path_));
}

void uti_write_download(const std::string& statfile, const dl_found_rec& record) {
  StatisticsFile file(statfile);
  file.append(record);
  file.close();
}
