// Line reading of text files in blocks, so that a log of any size is scanned
// with a fixed buffer and lines of any length come whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr char kEndOfFileMark = 26;

}  // namespace

TextReader::~TextReader() {
  close();
}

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

bool TextReader::read_line(std::string& line, bool* had_line_end) {
  line.clear();
  if (had_line_end != nullptr) *had_line_end = false;
  if (fd_ < 0) return false;
  while (begin_ < end_ || fill()) {
    const char* start = buffer_.data() + begin_;
    const size_t available = end_ - begin_;
    const void* line_feed = std::memchr(start, '\n', available);
    if (line_feed != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(line_feed) - start);
      line.append(start, length);
      begin_ += length + 1;
      consumed_ += static_cast<int64_t>(length + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (had_line_end != nullptr) *had_line_end = true;
      return true;
    }
    line.append(start, available);
    begin_ = end_;
    consumed_ += static_cast<int64_t>(available);
  }
  // The end of the file: what is left is a last line without a line end,
  // less an end-of-file mark that closes the file.
  if (!line.empty() && line.back() == kEndOfFileMark) line.pop_back();
  return !line.empty();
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
