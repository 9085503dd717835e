// The byte layout of the BBS's area records, shared by the area file readers
// and the file index search, and the helpers that take texts and numbers out
// of raw bytes without reading past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// 2.xx area file: records of 1120 bytes, no header. Each text runs from its
// offset up to its terminator, at most up to the next offset listed.
constexpr size_t kAreaV2RecordSize = 1120;
constexpr size_t kAreaV2NameAt = 8;
constexpr size_t kAreaV2PathAt = 398;
constexpr size_t kAreaV2FilesbbsAt = 638;
constexpr size_t kAreaV2DescriptionAt = 718;

// The text of bytes [begin, end): up to the first NUL, or all of the range
// when it holds none. Parts of the range beyond `bytes` are not read.
std::string area_field_text(const std::string& bytes, size_t begin, size_t end);

// The unsigned 16-bit little-endian number at `offset` (0 past the end).
uint16_t area_u16(const std::string& bytes, size_t offset);

// Upper-cases and drive-translates the two paths, appends the entry to the
// area list and logs it when DEBUG is on.
void tly_append_area(std::string path, std::string filesbbs, std::string name);

// Ends a reading: the list cursor back to the first entry, the lookup told of
// the new list, "Found %d fileareas" logged; returns `count`.
int tly_finish_area_read(int count);
