// Line splitting of text files, the same on every host: a line ends with
// CR LF or a lone LF, a byte 26 that is the very last byte of the file is not
// part of its text, and a last line without a line end is a line. The file
// is read in blocks through the disk, so that a log of any size is scanned
// with a fixed buffer, and as it is (no text mode), so that every host reads
// the same lines.
#include "platform/text_reader.h"

#include <cerrno>
#include <cstring>

#include "platform/disk.h"
#include "platform/host_fs.h"

namespace platform {
namespace {

constexpr char kEndOfFileMark = 26;
constexpr size_t kBlockSize = 64 * 1024;

// A block handed from one reader to the next: a run reads thousands of
// files, and a new block would be cleared each time.
std::vector<char>& spare_block() {
  static std::vector<char> block;
  return block;
}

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
  if (buffer_.empty()) buffer_.swap(spare_block());
  buffer_.resize(kBlockSize);
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  keeps_checksum_ = false;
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
  if (keeps_checksum_) checksum_.add(std::string_view(buffer_.data(), end_));
  return n > 0;
}

bool TextReader::rewind() {
  if (handle_ < 0) return false;
  if (!disk().seek(handle_, 0)) return false;
  begin_ = end_ = 0;
  consumed_ = 0;
  error_ = 0;
  checksum_ = Checksum();
  return true;
}

void TextReader::close() {
  const int saved_errno = errno;
  if (handle_ >= 0) disk().close(handle_);
  errno = saved_errno;
  handle_ = -1;
  begin_ = end_ = 0;
  if (spare_block().empty()) buffer_.swap(spare_block());
  std::vector<char>().swap(buffer_);
  std::string().swap(spilled_);
}

bool TextReader::read_rest(std::string* text) {
  if (handle_ < 0) return false;
  do {
    text->append(buffer_.data() + begin_, end_ - begin_);
    consumed_ += static_cast<int64_t>(end_ - begin_);
  } while (fill());
  return error_ == 0;
}

bool TextReader::read_line(std::string& line, bool* had_line_end) {
  std::string_view view;
  const bool read = read_line_view(&view, had_line_end);
  line.assign(view.data(), view.size());
  return read;
}

bool TextReader::read_line_view_otherwise(std::string_view* line, bool* had_line_end) {
  *line = std::string_view();
  if (had_line_end != nullptr) *had_line_end = false;
  if (handle_ < 0) return false;
  // A line that lies whole in the buffer is shown where it is; one that
  // runs over the buffer's end is gathered in spilled_.
  spilled_.clear();
  bool spilling = false;
  while (begin_ < end_ || fill()) {
    const char* start = buffer_.data() + begin_;
    const size_t available = end_ - begin_;
    const void* line_feed = std::memchr(start, '\n', available);
    if (line_feed != nullptr) {
      const size_t length = static_cast<size_t>(static_cast<const char*>(line_feed) - start);
      begin_ += length + 1;
      consumed_ += static_cast<int64_t>(length + 1);
      if (spilling) {
        spilled_.append(start, length);
        *line = spilled_;
      } else {
        *line = std::string_view(start, length);
      }
      if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
      if (had_line_end != nullptr) *had_line_end = true;
      return true;
    }
    spilled_.append(start, available);
    spilling = true;
    begin_ = end_;
    consumed_ += static_cast<int64_t>(available);
  }
  // The end of the file: what is left is a last line without a line end,
  // less an end-of-file mark that closes the file.
  *line = spilled_;
  if (!line->empty() && line->back() == kEndOfFileMark) line->remove_suffix(1);
  return !line->empty();
}

}  // namespace platform
