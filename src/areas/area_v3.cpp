// The 3.xx area file reader (OS/2 program only).
//
// Layout: the file header 0x1A01953A (4 bytes, little-endian), then one record
// per area or division: a header, the override records and the string block
// that holds the texts. Header, 16-bit little-endian unless said:
//   0  length of the header (64; bytes beyond the 64 used here are skipped)
//   2  number of override records behind the header
//   4  length of the string block
//   6  division depth
//  10  offset of the name in the string block
//  12  offset of the download path
//  16  offset of the catalogue path (an empty text: the default catalogue;
//      a division's begin record holds its display file here)
//  18  offset of the description
//  28  length of the previous record, signed 32-bit (the first record holds
//      4 minus the offset of the last one)
//  32  attributes: 0x4000 begins a division, 0x8000 ends one
//
// An override record is 12 bytes long in files from the UNIX build and 8 in
// files from DOS and OS/2, and the file does not say which. So the records are
// followed once with each length: a record counts only when the next one's
// previous-length field gives its length, or when it ends exactly at the end
// of the file, and the last record must be the one the first record names.
// The length under which the whole file reads that way is the file's; a
// file that reads that way under neither is damaged, and nothing from the
// first record that does not fit is taken (its texts would be garbage, and a
// garbage path could name a real file that -i would rewrite).
#include <cerrno>
#include <cstdint>
#include <vector>

#include "areas/area_list.h"
#include "areas/area_record.h"
#include "common/log.h"
#include "config/config.h"
#include "platform/errors.h"

namespace {

constexpr uint32_t kFileId = 0x1A01953A;
constexpr size_t kFileHeaderSize = 4;
constexpr size_t kHeaderSize = 64;
constexpr size_t kPreviousLengthAt = 28;
constexpr size_t kAttributesAt = 32;
constexpr uint16_t kDivisionBegin = 0x4000;
constexpr uint16_t kDivisionEnd = 0x8000;
constexpr size_t kOverrideSizeUnix = 12;
constexpr size_t kOverrideSizeDosOs2 = 8;

struct Record {
  size_t at;            // offset of its header in the file
  size_t block_at;      // offset of its string block
  size_t block_length;  // length of its string block
};

// The records that read consistently with override records of
// `override_size` bytes, and where that reading stops.
struct Reading {
  std::vector<Record> records;
  size_t stop = kFileHeaderSize;
  bool whole = false;  // every byte of the file read, the last record the one named
};

Reading follow_records(const std::string& bytes, size_t override_size) {
  Reading reading;
  size_t at = kFileHeaderSize;
  while (at < bytes.size() && bytes.size() - at >= kHeaderSize) {
    size_t header_length = area_u16(bytes, at);
    if (header_length < kHeaderSize) break;
    size_t block_length = area_u16(bytes, at + 4);
    size_t length = header_length + override_size * area_u16(bytes, at + 2) + block_length;
    if (length > bytes.size() - at) break;
    size_t next = at + length;
    if (next < bytes.size() &&
        (bytes.size() - next < kHeaderSize ||
         area_i32(bytes, next + kPreviousLengthAt) != static_cast<int64_t>(length))) {
      break;
    }
    reading.records.push_back({at, next - block_length, block_length});
    at = next;
  }
  reading.stop = at;
  reading.whole = at == bytes.size() && (reading.records.empty() ||
                                         area_i32(bytes, kFileHeaderSize + kPreviousLengthAt) ==
                                             static_cast<int64_t>(kFileHeaderSize) -
                                                 static_cast<int64_t>(reading.records.back().at));
  return reading;
}

// The reading under the override length that fits the file; when none fits
// it whole, the one that reads further.
Reading read_records(const std::string& bytes) {
  Reading unix_build = follow_records(bytes, kOverrideSizeUnix);
  Reading dos_os2 = follow_records(bytes, kOverrideSizeDosOs2);
  if (unix_build.whole) return unix_build;
  if (dos_os2.whole || dos_os2.stop > unix_build.stop) return dos_os2;
  return unix_build;
}

// The text at `offset` of a record's string block; an offset outside the
// block gives the empty text, a text without terminator ends with the block.
std::string block_text(const std::string& bytes, const Record& record, size_t offset_at) {
  uint16_t offset = area_u16(bytes, record.at + offset_at);
  if (offset >= record.block_length) return std::string();
  return area_field_text(bytes, record.block_at + offset, record.block_at + record.block_length);
}

}  // namespace

int tly_read_area_dat_v3(const std::string& path) {
  int count = 0;
  std::string bytes;
  if (!tly_read_binary_file(path, bytes)) {
    const int err = platform::last_error();
    uti_perror(platform::_strerror(path));
    return err == ENOENT ? tly_finish_area_read(count) : -1;
  }
  uti_log('+', "Reading Maximus V3.xx-File %s", path.c_str());
  if (bytes.size() < kFileHeaderSize || static_cast<uint32_t>(area_i32(bytes, 0)) != kFileId) {
    uti_log('-', "File %s is not a Maximus V3.xx area file", path.c_str());
    return tly_finish_area_read(count);
  }

  Reading reading = read_records(bytes);
  for (const Record& record : reading.records) {
    uint16_t attributes = area_u16(bytes, record.at + kAttributesAt);
    std::string name = block_text(bytes, record, 10);
    if (attributes & (kDivisionBegin | kDivisionEnd)) {
      // A division's begin or end record: no area (the begin record's
      // catalogue field names a display file, not a catalogue).
      if (tly_debug()) {
        if (attributes & kDivisionBegin) {
          std::string description = block_text(bytes, record, 18);
          uti_log(':', "*** Filedivision : %s (%s)", name.c_str(), description.c_str());
        } else {
          uti_log(':', "*** End of filedivision");
        }
      }
      continue;
    }
    tly_append_area(block_text(bytes, record, 12), block_text(bytes, record, 16), name);
    ++count;
  }
  if (!reading.whole) {
    uti_log('-', "File %s is damaged at byte %lld, no area from there on is read", path.c_str(),
            static_cast<long long>(reading.stop));
  }
  return tly_finish_area_read(count);
}
