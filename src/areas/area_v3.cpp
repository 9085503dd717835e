// The 3.xx area file reader (OS/2 program only).
//
// Layout: the file header 0x1A01953A (4 bytes, little-endian), then one record
// per area or division: a header, the override records and the string block
// that holds the texts. Header, 16-bit little-endian unless said:
//   0  length of the header (64; bytes beyond the 64 used here are skipped)
//   2  number of override records behind the header
//   4  length of the string block
//   6  division depth
//   8  offsets of the ten texts in the string block: access, name (10),
//      download path (12), upload path, catalogue path (16; an empty text:
//      the default catalogue; a division's begin record holds its display
//      file here), description (18), menu, replaced menu, barricade file and
//      barricade menu (26)
//  28  length of the previous record, signed 32-bit (the first record holds
//      4 minus the offset of the last one)
//  32  attributes: 0x4000 begins a division, 0x8000 ends one
//
// The BBS reads the file forwards, each record's length from its header, and
// needs the previous-length fields only to step back: files whose fields are
// 0 or do not chain are read as well. An override record is 12 bytes long in
// files from the UNIX build and 8 in files from DOS and OS/2, and the file
// does not say which. So the records are followed once with each length; a
// record reads when its header holds at least 64 bytes, the record lies in
// the file and every text offset points into its string block at a text that
// ends there. Behind a record with override records, the next record's
// previous-length field confirms one length or neither: the length confirmed
// more often is the file's. Where the fields tell nothing, the length under
// which the file reads further (to its end when it fits) is taken, 8 when
// both read as far. A file that reads to its end under neither is damaged,
// and nothing from the first record that does not fit is taken (its texts
// would be garbage, and a garbage path could name a real file that -i would
// rewrite).
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>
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
constexpr size_t kFirstTextAt = 8;
constexpr size_t kLastTextAt = 26;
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

// The records read forwards with override records of `override_size` bytes.
struct Reading {
  std::vector<Record> records;
  size_t stop = kFileHeaderSize;  // the end of the file, or the first record that does not fit
  size_t chained = 0;  // records with override records whose length the next one confirms
};

// Whether every text offset of the record points into its string block at a
// text that ends there: before the block's last NUL or at it.
bool texts_end_in_block(const std::string& bytes, const Record& record) {
  auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(record.block_at);
  auto end = begin + static_cast<std::ptrdiff_t>(record.block_length);
  auto last_nul =
      std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(begin), '\0');
  auto ended = static_cast<size_t>(last_nul.base() - begin);  // offsets below end in the block
  for (size_t text_at = kFirstTextAt; text_at <= kLastTextAt; text_at += 2)
    if (area_u16(bytes, record.at + text_at) >= ended) return false;
  return true;
}

Reading follow_records(const std::string& bytes, size_t override_size) {
  Reading reading;
  size_t at = kFileHeaderSize;
  while (bytes.size() - at >= kHeaderSize) {
    size_t header_length = area_u16(bytes, at);
    if (header_length < kHeaderSize) break;
    size_t overrides = area_u16(bytes, at + 2);
    size_t block_length = area_u16(bytes, at + 4);
    size_t length = header_length + override_size * overrides + block_length;
    if (length > bytes.size() - at) break;
    Record record{at, at + length - block_length, block_length};
    if (!texts_end_in_block(bytes, record)) break;
    // A length of at least 64 is never the 0 read past the end of the file.
    if (overrides > 0 &&
        area_i32(bytes, at + length + kPreviousLengthAt) == static_cast<int64_t>(length)) {
      ++reading.chained;
    }
    reading.records.push_back(record);
    at += length;
  }
  reading.stop = at;
  return reading;
}

// The reading under the override length that the chain confirms more often;
// when it confirms neither more, the one that reads further (to the end of
// the file when it fits), 8 bytes when both read as far.
Reading read_records(const std::string& bytes) {
  Reading dos_os2 = follow_records(bytes, kOverrideSizeDosOs2);
  Reading unix_build = follow_records(bytes, kOverrideSizeUnix);
  if (dos_os2.chained != unix_build.chained)
    return dos_os2.chained > unix_build.chained ? dos_os2 : unix_build;
  return dos_os2.stop >= unix_build.stop ? dos_os2 : unix_build;
}

// The text whose offset stands at `offset_at` of the record's header: inside
// the block and ended there, as the reading made sure.
std::string block_text(const std::string& bytes, const Record& record, size_t offset_at) {
  size_t begin = record.block_at + area_u16(bytes, record.at + offset_at);
  return area_field_text(bytes, begin, record.block_at + record.block_length);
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
  uti_log('+', "Reading Maximus V3.xx-File %s", uti_path_shown(path).c_str());
  if (bytes.size() < kFileHeaderSize || static_cast<uint32_t>(area_i32(bytes, 0)) != kFileId) {
    uti_log('-', "File %s is not a Maximus V3.xx area file", uti_path_shown(path).c_str());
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
  if (reading.stop != bytes.size()) {
    uti_log('-', "File %s is damaged at byte %lld, no area from there on is read",
            uti_path_shown(path).c_str(), static_cast<long long>(reading.stop));
  }
  return tly_finish_area_read(count);
}
