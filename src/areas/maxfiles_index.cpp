// The search of the file index (MAXFILES.IDX) for a file's area.
#include <cstdint>

#include "areas/area_list.h"
#include "areas/area_record.h"
#include "common/log.h"
#include "config/config.h"
#include "platform/binary_file.h"
#include "platform/errors.h"

namespace {

constexpr size_t kIdxRecordSize = 16;
constexpr size_t kIdxNameSize = 12;
constexpr size_t kIdxAreaNoAt = 12;

// The index name, a text of at most 12 characters, begins with `name`.
bool name_matches(const std::string& record, const std::string& name) {
  std::string stored = area_field_text(record, 0, kIdxNameSize);
  return stored.compare(0, name.size(), name) == 0 && stored.size() >= name.size();
}

}  // namespace

int tly_search_maxfiles_v2(const std::string& name, std::string& filesbbs, std::string& area,
                           std::string& areapath) {
  // The revival has no 2.xx area file: AREA_DAT names its maximus.toml.
  if (tly_max_version() == 4) return 0;
  platform::BinaryFile index;
  if (!index.open_read(tly_maxfiles())) {
    uti_perror(platform::_strerror(tly_maxfiles()));
    return 0;
  }
  // The index always refers to the 2.xx area file, whose records are as long
  // as its first one says.
  platform::BinaryFile areas;
  if (!areas.open_read(tly_area_dat())) {
    uti_perror(platform::_strerror(tly_area_dat()));
    return 0;
  }
  const size_t record_size = tly_area_v2_record_size(areas);
  if (record_size == 0) {
    uti_perror(platform::_strerror(tly_area_dat()));
    return 0;
  }

  std::string record(kIdxRecordSize, '\0');
  while (index.read(&record[0], record.size()) == record.size()) {
    if (!name_matches(record, name)) continue;
    // The first match decides. An area number at or past the end of the area
    // file, or at a record it holds only in part, gives no area.
    int64_t at =
        static_cast<int64_t>(area_u16(record, kIdxAreaNoAt)) * static_cast<int64_t>(record_size);
    std::string area_record(record_size, '\0');
    if (at + static_cast<int64_t>(record_size) > areas.size() || !areas.seek(at) ||
        areas.read(&area_record[0], area_record.size()) != area_record.size()) {
      return 0;
    }
    std::string download = area_field_text(area_record, kAreaV2PathAt, kAreaV2FilesbbsAt);
    std::string catalogue = area_field_text(area_record, kAreaV2FilesbbsAt, kAreaV2DescriptionAt);
    filesbbs = catalogue.empty() ? download + tly_filesbbs() : catalogue;
    area = area_field_text(area_record, kAreaV2NameAt, kAreaV2PathAt);
    areapath = download;
    return 1;
  }
  return 0;
}
