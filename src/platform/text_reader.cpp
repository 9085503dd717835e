// Line splitting of text files, the same on every host: a line ends with
// CR LF or a lone LF, a byte 26 that is the very last byte of the file is not
// part of its text, and a last line without a line end is a line. The host
// files open the file and fill the block buffer.
#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr char kEndOfFileMark = 26;

}  // namespace

TextReader::~TextReader() {
  close();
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

}  // namespace platform
