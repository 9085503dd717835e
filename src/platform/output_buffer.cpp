// The bytes written to a file, held in blocks and written out through the
// disk; the first failure sticks. The checksum of what a journal names.
#include <cerrno>
#include <cstring>

#include "platform/disk.h"

namespace platform {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kGatheredPiece = 8 * 1024;

}  // namespace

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

void OutputBuffer::start(int handle, Checksum* checksum) {
  handle_ = handle;
  checksum_ = checksum;
  held_.clear();
  error_ = 0;
  length_ = 0;
}

void OutputBuffer::fail(int err) {
  if (error_ == 0) error_ = err != 0 ? err : EIO;
  held_.clear();
}

bool OutputBuffer::write(std::string_view bytes) {
  if (handle_ < 0) fail(EBADF);
  if (error_ != 0) {
    errno = error_;
    return false;
  }
  length_ += static_cast<int64_t>(bytes.size());
  // Small pieces are gathered into blocks; a larger one goes out as it is
  // rather than through a copy.
  if (bytes.size() < kGatheredPiece && held_.size() + bytes.size() < kBlockSize) {
    if (held_.capacity() < kBlockSize) held_.reserve(kBlockSize);
    held_.append(bytes.data(), bytes.size());
    return true;
  }
  if (!drain()) return false;
  if (bytes.size() < kGatheredPiece) {
    held_.append(bytes.data(), bytes.size());
    return true;
  }
  if (checksum_ != nullptr) checksum_->add(bytes);
  if (!write_all(disk(), handle_, bytes.data(), bytes.size())) fail(errno);
  if (error_ != 0) errno = error_;
  return error_ == 0;
}

bool OutputBuffer::release() {
  const bool ok = drain();
  std::string().swap(held_);
  return ok;
}

bool OutputBuffer::drain() {
  if (error_ == 0 && handle_ < 0) fail(EBADF);
  if (error_ == 0 && !held_.empty()) {
    if (checksum_ != nullptr) checksum_->add(held_);
    if (!write_all(disk(), handle_, held_.data(), held_.size())) fail(errno);
  }
  held_.clear();
  if (error_ != 0) errno = error_;
  return error_ == 0;
}

}  // namespace platform
