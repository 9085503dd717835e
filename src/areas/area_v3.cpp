// The 3.xx area file reader (OS/2 program only).
//
// Layout: a 4-byte file header, then per area a header whose first 64 bytes
// hold the fields used here, the area's override records, and the string
// block that holds its texts. Area header, unsigned 16-bit little-endian:
//   0  length of the area header (64, more in later files: the rest is skipped)
//   2  number of override records behind the header, 8 bytes each
//   4  length of the string block
//  10  offset of the name in the string block
//  12  offset of the download path
//  16  offset of the FILES.BBS path (an empty text: the default catalogue)
#include <cerrno>
#include <cstdint>

#include "areas/area_list.h"
#include "areas/area_record.h"
#include "common/log.h"
#include "platform/platform.h"

namespace {

constexpr int64_t kFileHeaderSize = 4;
constexpr size_t kAreaHeaderSize = 64;
constexpr int64_t kOverrideSize = 8;

// The text at `offset` of the string block; an offset outside the block
// gives the empty text, a text without terminator ends with the block.
std::string block_text(const std::string& block, uint16_t offset) {
  return area_field_text(block, offset, block.size());
}

struct AreaTexts {
  std::string name, path, filesbbs;
};

// Reads the next area; false when the file ends before the area does (the
// incomplete area is not used).
bool read_area(platform::BinaryFile& file, AreaTexts& texts) {
  std::string header(kAreaHeaderSize, '\0');
  if (file.read(&header[0], header.size()) != header.size()) return false;

  uint16_t header_length = area_u16(header, 0);
  int64_t skip = kOverrideSize * area_u16(header, 2);
  if (header_length > kAreaHeaderSize)
    skip += header_length - static_cast<int64_t>(kAreaHeaderSize);
  int64_t block_at = file.tell() + skip;
  if (block_at > file.size() || !file.seek(block_at)) return false;

  std::string block(area_u16(header, 4), '\0');
  if (!block.empty() && file.read(&block[0], block.size()) != block.size()) return false;

  texts.name = block_text(block, area_u16(header, 10));
  texts.path = block_text(block, area_u16(header, 12));
  texts.filesbbs = block_text(block, area_u16(header, 16));
  return true;
}

}  // namespace

int tly_read_area_dat_v3(const std::string& path) {
  int count = 0;
  platform::BinaryFile file;
  if (!file.open_read(path)) {
    const int err = platform::last_error();
    uti_perror(platform::_strerror(path));
    return err == ENOENT ? tly_finish_area_read(count) : -1;
  }
  uti_log('+', "Reading Maximus V3.xx-File %s", path.c_str());

  // The file header is not examined.
  if (file.seek(kFileHeaderSize)) {
    AreaTexts texts;
    while (!file.at_end() && read_area(file, texts)) {
      tly_append_area(texts.path, texts.filesbbs, texts.name);
      ++count;
    }
  }
  if (!file.ok()) {
    platform::set_last_error(file.error());
    uti_perror(platform::_strerror(path));
    return -1;
  }
  file.close();
  return tly_finish_area_read(count);
}
