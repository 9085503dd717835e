// Text files opened and read in blocks on a POSIX host, so that a log of any
// size is scanned with a fixed buffer; text_reader.cpp splits the lines.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

bool TextReader::open(const std::string& dos_path) {
  close();
  const std::string path = host_path(dos_path);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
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
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = errno;
    return false;
  }
  end_ = static_cast<size_t>(n);
  return n > 0;
}

bool TextReader::rewind() {
  if (fd_ < 0) return false;
  if (::lseek(fd_, 0, SEEK_SET) < 0) return false;
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  return true;
}

void TextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  begin_ = end_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
}

}  // namespace platform
