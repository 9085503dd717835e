// The host layer: hashed containers keyed by text (paths, names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace platform {

// The hash of a text key, eight bytes at a step. The standard library's own
// hash of std::string makes a container of up to 20 keys compare the key
// with each of them instead of hashing it, and its byte-wise hash is slow
// for the long paths the log scan looks up several times for every transfer.
struct TextHash {
  size_t operator()(const std::string& text) const noexcept {
    constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdULL;
    uint64_t hash = 0x9e3779b97f4a7c15ULL ^ text.size();
    const char* at = text.data();
    size_t left = text.size();
    for (; left >= 8; at += 8, left -= 8) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    if (left > 0) {
      uint64_t word = 0;
      std::memcpy(&word, at, left);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    return static_cast<size_t>(hash ^ (hash >> 29));
  }
};
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash>;
using TextSet = std::unordered_set<std::string, TextHash>;

}  // namespace platform
