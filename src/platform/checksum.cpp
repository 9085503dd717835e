// The checksums that tell a journal whether a temporary file holds what
// was written to it.
#include "platform/checksum.h"

#include <cstring>

namespace platform {

uint32_t fnv1a(std::string_view bytes, uint32_t sum) {
  for (const char c : bytes) {
    sum ^= static_cast<unsigned char>(c);
    sum *= 16777619u;
  }
  return sum;
}

namespace {

// Each step is one-to-one in the sum and in the word, so a content that
// differs in one word always ends with another sum.
uint64_t mix(uint64_t sum, uint64_t word) {
  sum = (sum ^ word) * 0xFF51AFD7ED558CCDu;
  return sum ^ (sum >> 32);
}

// Little-endian on every host, so that a journal reads the same anywhere.
uint64_t word_at(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

}  // namespace

void Checksum::add(std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (tail_size_ != 0 && left != 0) {
    tail_ |= static_cast<uint64_t>(static_cast<unsigned char>(*p++)) << (8 * tail_size_);
    --left;
    if (++tail_size_ == 8) {
      sum_ = mix(sum_, tail_);
      tail_ = 0;
      tail_size_ = 0;
    }
  }
  for (; left >= 8; p += 8, left -= 8) sum_ = mix(sum_, word_at(p));
  for (; left != 0; --left, ++p) {
    tail_ |= static_cast<uint64_t>(static_cast<unsigned char>(*p)) << (8 * tail_size_);
    ++tail_size_;
  }
}

uint64_t Checksum::value() const {
  // The unfinished word goes in with its length in its top byte.
  uint64_t sum = mix(sum_, tail_ | static_cast<uint64_t>(tail_size_) << 56);
  sum *= 0xC4CEB9FE1A85EC53u;
  return sum ^ (sum >> 29);
}

}  // namespace platform
