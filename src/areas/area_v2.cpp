// The 2.xx area file (AREA.DAT) reader.
#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "areas/area_list.h"
#include "areas/area_record.h"
#include "common/log.h"
#include "config/config.h"
#include "platform/binary_file.h"
#include "platform/errors.h"

namespace {

// A division's begin and end records have the download path "\" (DOS, OS/2)
// or "/" (UNIX build). So has an area without a download path: it is no area
// either, as its catalogue would be the root folder's.
bool is_division_path(const std::string& download) {
  return download == "\\" || download == "/";
}

}  // namespace

int tly_read_area_dat_v2(const std::string& path) {
  int count = 0;
  platform::BinaryFile file;
  if (!file.open_read(path)) {
    const int err = platform::last_error();
    uti_perror(platform::_strerror(path));
    return err == ENOENT ? tly_finish_area_read(count) : -1;
  }
  uti_log('+', "Reading Maximus V2.xx-File %s", uti_path_shown(path).c_str());

  const size_t record_size = tly_area_v2_record_size(file);
  if (record_size == 0) {
    uti_perror(platform::_strerror(path));
    return -1;
  }
  // The records are read in one go (an area file of thousands of areas is a
  // few megabytes), not one call per record.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(file.size(), 0)), '\0');
  bytes.resize(file.read(&bytes[0], bytes.size()));
  std::string record;
  // An incomplete last record holds no whole area: it is not used.
  for (size_t at = 0; bytes.size() - at >= record_size; at += record_size) {
    record.assign(bytes, at, record_size);
    std::string download = area_field_text(record, kAreaV2PathAt, kAreaV2FilesbbsAt);
    std::string name = area_field_text(record, kAreaV2NameAt, kAreaV2PathAt);
    if (download.empty()) continue;
    if (is_division_path(download)) {
      // A division's begin (with description) or end record: no area.
      if (tly_debug()) {
        std::string description = area_field_text(record, kAreaV2DescriptionAt, record.size());
        if (!description.empty()) {
          uti_log(':', "*** Filedivision : %s (%s)", name.c_str(), description.c_str());
        } else {
          uti_log(':', "*** End of filedivision");
        }
      }
      continue;
    }
    std::string filesbbs = area_field_text(record, kAreaV2FilesbbsAt, kAreaV2DescriptionAt);
    tly_append_area(download, filesbbs, name);
    ++count;
  }
  if (!file.ok()) {
    platform::set_last_error(file.error());
    uti_perror(platform::_strerror(path));
    return -1;
  }
  file.close();
  return tly_finish_area_read(count);
}
