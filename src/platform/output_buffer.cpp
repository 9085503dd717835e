// The bytes written to a file, held in blocks and written out through the
// disk; the first failure sticks.
#include "platform/output_buffer.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/checksum.h"
#include "platform/disk.h"

namespace platform {
namespace {

// Blocks that writers gave back, for the next ones: a batch writes hundreds
// of files, each through a block of its own, and a new block is cleared
// first. Writers are used on the program's own thread only.
std::vector<std::unique_ptr<char[]>>& spare_blocks() {
  static std::vector<std::unique_ptr<char[]>> blocks;
  return blocks;
}
constexpr size_t kMostSpareBlocks = 8;

}  // namespace

void OutputBuffer::start(int handle, Checksum* checksum) {
  handle_ = handle;
  checksum_ = checksum;
  used_ = 0;
  error_ = 0;
  length_ = 0;
}

void OutputBuffer::fail(int err) {
  if (error_ == 0) error_ = err != 0 ? err : EIO;
  used_ = 0;
}

bool OutputBuffer::write_otherwise(std::string_view bytes) {
  if (handle_ < 0) fail(EBADF);
  if (error_ != 0) {
    errno = error_;
    return false;
  }
  if (!block_) {
    if (spare_blocks().empty()) {
      block_ = std::make_unique<char[]>(kBlockSize);
    } else {
      block_ = std::move(spare_blocks().back());
      spare_blocks().pop_back();
    }
  }
  length_ += static_cast<int64_t>(bytes.size());
  if (bytes.size() < kGatheredPiece && used_ + bytes.size() < kBlockSize) {
    std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
  }
  if (!drain()) return false;
  if (bytes.size() < kGatheredPiece) {
    std::memcpy(block_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
    return true;
  }
  if (checksum_ != nullptr) checksum_->add(bytes);
  if (!write_all(disk(), handle_, bytes.data(), bytes.size())) fail(errno);
  if (error_ != 0) errno = error_;
  return error_ == 0;
}

bool OutputBuffer::release() {
  const bool ok = drain();
  if (block_ && spare_blocks().size() < kMostSpareBlocks)
    spare_blocks().push_back(std::move(block_));
  block_.reset();
  return ok;
}

bool OutputBuffer::drain() {
  if (error_ == 0 && handle_ < 0) fail(EBADF);
  if (error_ == 0 && used_ > 0) {
    const std::string_view held(block_.get(), used_);
    if (checksum_ != nullptr) checksum_->add(held);
    if (!write_all(disk(), handle_, held.data(), held.size())) fail(errno);
  }
  used_ = 0;
  if (error_ != 0) errno = error_;
  return error_ == 0;
}

}  // namespace platform
