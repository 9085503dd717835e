#include "areas/area_record.h"

#include <algorithm>
#include <utility>

#include "areas/area_list.h"
#include "common/log.h"
#include "common/text.h"
#include "config/config.h"
#include "config/lookups.h"

std::string area_field_text(const std::string& bytes, size_t begin, size_t end) {
  end = std::min(end, bytes.size());
  if (begin >= end) return std::string();
  size_t stop = bytes.find('\0', begin);
  if (stop == std::string::npos || stop > end) stop = end;
  return bytes.substr(begin, stop - begin);
}

uint16_t area_u16(const std::string& bytes, size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  auto low = static_cast<unsigned char>(bytes[offset]);
  auto high = static_cast<unsigned char>(bytes[offset + 1]);
  return static_cast<uint16_t>(low | (high << 8));
}

void tly_append_area(std::string path, std::string filesbbs, std::string name) {
  uti_strupr(filesbbs);
  uti_strupr(path);
  tly_translate_drive(filesbbs);
  tly_translate_drive(path);
  if (tly_debug()) uti_log(':', "AREA %s - PATH : %s", name.c_str(), path.c_str());
  uti_add_to_list(area_list, area_rec{std::move(path), std::move(filesbbs), std::move(name)});
}

int tly_finish_area_read(int count) {
  area_list.rewind();
  tly_area_list_changed();
  uti_log('+', "Found %d fileareas", count);
  return count;
}
