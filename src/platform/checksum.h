// The host layer: the checksums of a content that the journals record.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// A 64-bit checksum of a content, taken eight bytes at a time so that it
// costs little beside writing the bytes: a journal tells by it that a
// temporary file holds what was written to it. The same bytes give the same
// sum however they are split into add() calls.
class Checksum {
 public:
  void add(std::string_view bytes);
  uint64_t value() const;

 private:
  uint64_t sum_ = 0x9E3779B97F4A7C15u;
  uint64_t tail_ = 0;  // the bytes of an unfinished word
  unsigned tail_size_ = 0;
};

// The 32-bit FNV-1a checksum of `bytes`, going on from `sum`: the journals
// of older runs recorded it.
constexpr uint32_t kFnv1aStart = 2166136261u;
uint32_t fnv1a(std::string_view bytes, uint32_t sum = kFnv1aStart);

}  // namespace platform
