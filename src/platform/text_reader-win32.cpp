// Text files opened and read in blocks on Windows; text_reader.cpp splits the
// lines. The file is read as it is (the runtime's text mode would end it at
// the first byte 26 and drop lone CRs), so both hosts read the same lines.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/host_win32.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

bool TextReader::open(const std::string& dos_path) {
  close();
  // Deny none: the BBS and the mailers go on writing their logs while they
  // are read, and may even rename or delete them.
  const HANDLE handle =
      CreateFileA(host_path(dos_path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    host::set_errno_from_windows(GetLastError());
    return false;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    const int err = errno;
    CloseHandle(handle);
    errno = err;
    return false;
  }
  fd_ = fd;
  buffer_.resize(kBlockSize);
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  return true;
}

bool TextReader::fill() {
  begin_ = end_ = 0;
  if (fd_ < 0 || error_ != 0) return false;
  const int n = _read(fd_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
  if (n < 0) {
    error_ = errno;
    return false;
  }
  end_ = static_cast<size_t>(n);
  return n > 0;
}

bool TextReader::rewind() {
  if (fd_ < 0) return false;
  if (_lseeki64(fd_, 0, SEEK_SET) < 0) return false;
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  return true;
}

void TextReader::close() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  begin_ = end_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
}

}  // namespace platform
