/*
 * Turns raw area file bytes into list entries. Readers take the bytes, pick out fields with the
 * bounds-checked helpers and append one entry per area. They then finish the reading once, so that
 * walks and lookups start from the new list.
 */
#include "areas/area_record.h"

#include <algorithm>
#include <utility>

#include "areas/area_list.h"
#include "common/log.h"
#include "common/text.h"
#include "config/config.h"
#include "config/lookups.h"
#include "platform/binary_file.h"
#include "platform/errors.h"

std::string area_field_text(const std::string& bytes, size_t begin, size_t end) {
  end = std::min(end, bytes.size());
  if (begin >= end) return std::string();
  size_t stop = bytes.find('\0', begin);
  // The search runs over all the bytes, so a NUL found beyond the range belongs to a later field.
  if (stop == std::string::npos || stop > end) stop = end;
  return bytes.substr(begin, stop - begin);
}

uint16_t area_u16(const std::string& bytes, size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  auto low = static_cast<unsigned char>(bytes[offset]);
  auto high = static_cast<unsigned char>(bytes[offset + 1]);
  // Bytes 60 04 (hex) give 0x0460, which is 1120.
  return static_cast<uint16_t>(low | (high << 8));
}

int32_t area_i32(const std::string& bytes, size_t offset) {
  if (offset + 4 > bytes.size()) return 0;
  // Joined as unsigned, so that shifting into the top bit is well defined; FF FF FF FF becomes -1.
  uint32_t value =
      area_u16(bytes, offset) | (static_cast<uint32_t>(area_u16(bytes, offset + 2)) << 16);
  return static_cast<int32_t>(value);
}

size_t tly_area_v2_record_size(platform::BinaryFile& file) {
  std::string head(kAreaV2LengthAt + 2, '\0');
  size_t size = kAreaV2RecordSize;
  // A length taken wrongly would read every record askew: a failure to
  // position or read is a failure, only a short file takes the default.
  if (!file.seek(0)) return 0;
  if (file.read(&head[0], head.size()) == head.size()) {
    size_t length = area_u16(head, kAreaV2LengthAt);
    // A stored 1248 is taken; 797 or less keeps 1120, as the description would not fit.
    if (length >= kAreaV2MinRecordSize) size = length;
  } else if (!file.ok()) {
    platform::set_last_error(file.error());
    return 0;
  }
  // The caller reads records from offset 0, so a failed return to the start counts as failure too.
  return file.seek(0) ? size : 0;
}

bool tly_read_binary_file(const std::string& path, std::string& bytes) {
  bytes.clear();
  platform::BinaryFile file;
  if (!file.open_read(path)) return false;
  std::string chunk(65536, '\0');
  size_t n;
  while ((n = file.read(&chunk[0], chunk.size())) > 0) bytes.append(chunk, 0, n);
  // A read error is no end of the file: the areas behind it would be lost.
  if (!file.ok()) {
    platform::set_last_error(file.error());
    return false;
  }
  file.close();
  return true;
}

void tly_append_area(std::string path, std::string filesbbs, std::string name) {
  uti_strupr(filesbbs);
  uti_strupr(path);
  tly_translate_drive(filesbbs);
  tly_translate_drive(path);
  // Logged before the moves below, which may leave the strings empty.
  if (tly_debug()) uti_log(':', "AREA %s - PATH : %s", name.c_str(), path.c_str());
  uti_add_to_list(area_list, area_rec{std::move(path), std::move(filesbbs), std::move(name)});
}

int tly_finish_area_read(int count) {
  area_list.rewind();
  tly_area_list_changed();
  uti_log('+', "Found %d fileareas", count);
  return count;
}
