// The bytes written to a file, held in blocks and written out through the
// disk; the first failure sticks.
#include <cerrno>

#include "platform/disk.h"

namespace platform {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr size_t kGatheredPiece = 8 * 1024;

}  // namespace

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
