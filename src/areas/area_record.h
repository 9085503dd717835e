// The byte layout of the BBS's area records, shared by the area file readers
// and the file index search, and the helpers that take texts and numbers out
// of raw bytes without reading past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class BinaryFile;
}

// 2.xx area file: fixed records, no header. Each text runs from its offset up
// to its terminator, at most up to the next offset listed (the description up
// to the end of the record). The record's length stands at offset 4: 1120
// from DOS and OS/2, 1248 from the UNIX build.
constexpr size_t kAreaV2RecordSize = 1120;
constexpr size_t kAreaV2LengthAt = 4;
constexpr size_t kAreaV2NameAt = 8;
constexpr size_t kAreaV2PathAt = 398;
constexpr size_t kAreaV2FilesbbsAt = 638;
constexpr size_t kAreaV2DescriptionAt = 718;
constexpr size_t kAreaV2MinRecordSize = 798;  // the end of the description

// The length of every record of an open 2.xx area file: the length its first
// record gives, when that holds at least the four texts, else 1120. The file
// is read from its start afterwards. 0 (error number set) when it cannot be
// positioned or read.
size_t tly_area_v2_record_size(platform::BinaryFile& file);

// The text of bytes [begin, end): up to the first NUL, or all of the range
// when it holds none. Parts of the range beyond `bytes` are not read.
std::string area_field_text(const std::string& bytes, size_t begin, size_t end);

// The unsigned 16-bit little-endian number at `offset` (0 past the end).
uint16_t area_u16(const std::string& bytes, size_t offset);
// The signed 32-bit little-endian number at `offset` (0 past the end).
int32_t area_i32(const std::string& bytes, size_t offset);

// The whole content of a binary file; false (error number set) when it
// cannot be opened or read whole.
bool tly_read_binary_file(const std::string& path, std::string& bytes);

// Upper-cases and drive-translates the two paths, appends the entry to the
// area list and logs it when DEBUG is on.
void tly_append_area(std::string path, std::string filesbbs, std::string name);

// Ends a reading: the list cursor back to the first entry, the lookup told of
// the new list, "Found %d fileareas" logged; returns `count`.
int tly_finish_area_read(int count);
