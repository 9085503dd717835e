// Binary reading of the BBS's area file, file index and timestamp file
// through the disk; positions and sizes beyond 2 GB.
#include "platform/binary_file.h"

#include <cerrno>

#include "platform/disk.h"
#include "platform/files.h"
#include "platform/host_fs.h"

namespace platform {

BinaryFile::~BinaryFile() {
  close();
}

// Closing first means that a failed open leaves no file open. The size is taken once here, and
// size() and at_end() go by it until the next open.
bool BinaryFile::open_read(const std::string& dos_path) {
  close();
  std::string path;
  FileStatus status;
  if (!host::resolve(dos_path, &path) || !disk().status(path, &status)) return false;
  const int handle = disk().open(path, Disk::Open::kRead);
  if (handle < 0) return false;
  handle_ = handle;
  position_ = 0;
  size_ = status.size;
  error_ = 0;
  return true;
}

// A short read is continued: 60 of 100 bytes are followed by a request for 40. Only 0 or an error
// ends the loop early, and after an error further reads return 0 until a new open succeeds.
size_t BinaryFile::read(void* buffer, size_t n) {
  size_t done = 0;
  char* bytes = static_cast<char*>(buffer);
  while (handle_ >= 0 && error_ == 0 && done < n) {
    const int64_t got = disk().read(handle_, bytes + done, n - done);
    if (got < 0) error_ = errno != 0 ? errno : EIO;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  position_ += static_cast<int64_t>(done);
  return done;
}

bool BinaryFile::seek(int64_t offset) {
  if (handle_ < 0 || offset < 0) return false;
  if (!disk().seek(handle_, offset)) return false;
  // Moved only after the disk's seek succeeded, so a refused one leaves tell() unchanged.
  position_ = offset;
  return true;
}

int64_t BinaryFile::tell() const {
  return handle_ < 0 ? -1 : position_;
}

int64_t BinaryFile::size() const {
  return handle_ < 0 ? -1 : size_;
}

bool BinaryFile::at_end() const {
  if (handle_ < 0) return true;
  return tell() >= size();
}

void BinaryFile::close() {
  // Keeps the error number of an earlier failure readable after the cleanup.
  const int saved_errno = errno;
  if (handle_ >= 0) disk().close(handle_);
  handle_ = -1;
  errno = saved_errno;
}

}  // namespace platform
