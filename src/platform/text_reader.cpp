// Line splitting of text files, the same on every host: a line ends with
// CR LF or a lone LF, a byte 26 that is the very last byte of the file is not
// part of its text, and a last line without a line end is a line. The file
// is read in blocks through the disk, so that a log of any size is scanned
// with a fixed buffer, and as it is (no text mode), so that every host reads
// the same lines.
#include <cerrno>
#include <cstring>

#include "platform/disk.h"
#include "platform/host_fs.h"

namespace platform {
namespace {

constexpr char kEndOfFileMark = 26;
constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

TextReader::~TextReader() {
  close();
}

bool TextReader::open(const std::string& dos_path) {
  close();
  std::string path;
  if (!host::resolve(dos_path, &path)) return false;
  const int handle = disk().open(path, Disk::Open::kRead);
  if (handle < 0) return false;
  handle_ = handle;
  buffer_.resize(kBlockSize);
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  return true;
}

bool TextReader::fill() {
  begin_ = end_ = 0;
  if (handle_ < 0 || error_ != 0) return false;
  const int64_t n = disk().read(handle_, buffer_.data(), buffer_.size());
  if (n < 0) {
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  end_ = static_cast<size_t>(n);
  return n > 0;
}

bool TextReader::rewind() {
  if (handle_ < 0) return false;
  if (!disk().seek(handle_, 0)) return false;
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  return true;
}

void TextReader::close() {
  const int saved_errno = errno;
  if (handle_ >= 0) disk().close(handle_);
  errno = saved_errno;
  handle_ = -1;
  begin_ = end_ = 0;
  buffer_.clear();
  buffer_.shrink_to_fit();
}

bool TextReader::read_line(std::string& line, bool* had_line_end) {
  line.clear();
  if (had_line_end != nullptr) *had_line_end = false;
  if (handle_ < 0) return false;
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

}  // namespace platform
