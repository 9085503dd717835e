// The bytes written to a file, held in blocks and written out through the
// disk; the first failure sticks.
#include <cerrno>

#include "platform/disk.h"

namespace platform {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

uint32_t checksum(std::string_view bytes, uint32_t sum) {
  for (const char c : bytes) {
    sum ^= static_cast<unsigned char>(c);
    sum *= 16777619u;
  }
  return sum;
}

void OutputBuffer::start(int handle) {
  handle_ = handle;
  held_.clear();
  error_ = 0;
  length_ = 0;
  checksum_ = kChecksumStart;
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
  held_.append(bytes.data(), bytes.size());
  length_ += static_cast<int64_t>(bytes.size());
  checksum_ = platform::checksum(bytes, checksum_);
  return held_.size() < kBlockSize || drain();
}

bool OutputBuffer::drain() {
  if (error_ == 0 && handle_ < 0) fail(EBADF);
  if (error_ == 0 && !held_.empty() && !write_all(disk(), handle_, held_.data(), held_.size()))
    fail(errno);
  held_.clear();
  if (error_ != 0) errno = error_;
  return error_ == 0;
}

}  // namespace platform
