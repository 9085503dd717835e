// The host layer: text files read line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/checksum.h"

namespace platform {

// Reads a text file line by line. A line ends with CR LF or a lone LF (a lone
// CR is an ordinary byte); a byte 26 that is the very last byte of the file is
// not part of its text; a last line without a line end is a line. Lines of any
// length are read whole. A log that logrotate compressed can be read as the
// text it holds (open_expanding).
class TextReader {
 public:
  TextReader();
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens for reading; false (error number set) on failure. Every open lets
  // other programs go on reading and writing the file (on Windows also
  // renaming or deleting it), which is what the shared open of a log needs.
  bool open(const std::string& dos_path);
  bool open_shared(const std::string& dos_path) { return open(dos_path); }
  // The same, but a file that holds gzip data (by its first bytes, whatever
  // its name) is read as the text it holds, every member of it in turn.
  // Compressed data that is damaged or cut short ends the text where the
  // damage begins: the lines before it are read, then damage() tells what
  // was found. A build without zlib takes such a file as damaged at once.
  bool open_expanding(const std::string& dos_path);
  // Whether the file opened is gzip data; known once the first line was read.
  bool expanded() const { return expanded_; }
  // Empty, or what ended the compressed data early (with the number of the
  // compressed bytes read before it). A damaged file is no read error:
  // ok() stays true.
  const std::string& damage() const { return damage_; }
  bool is_open() const { return handle_ >= 0; }
  // The next line without its line end; false at the end of the file.
  // `had_line_end` tells whether a line end closed the line.
  bool read_line(std::string& line, bool* had_line_end = nullptr);
  // The same, without a copy where it can: `line` shows the reader's own
  // bytes and stays valid until the next read or the close.
  bool read_line_view(std::string_view* line, bool* had_line_end = nullptr) {
    // A line that lies whole in the buffer, the common case, is shown where
    // it is: catalogues and logs are read line by line.
    const char* start = buffer_.data() + begin_;
    const void* line_feed = begin_ < end_ ? std::memchr(start, '\n', end_ - begin_) : nullptr;
    if (line_feed == nullptr) return read_line_view_otherwise(line, had_line_end);
    size_t length = static_cast<size_t>(static_cast<const char*>(line_feed) - start);
    begin_ += length + 1;
    consumed_ += static_cast<int64_t>(length + 1);
    if (length > 0 && start[length - 1] == '\r') --length;
    *line = std::string_view(start, length);
    if (had_line_end != nullptr) *had_line_end = true;
    return true;
  }
  // Appends every byte not read yet to `text`, as it is in the file (line
  // ends and an end-of-file mark included); false when a read failed.
  bool read_rest(std::string* text);
  // Has the reader keep the Checksum of every byte read from the file from
  // here on (after open(), before the first read), for checksum().
  void keep_checksum() {
    checksum_ = Checksum();
    keeps_checksum_ = true;
  }
  uint64_t checksum() const { return checksum_.value(); }
  // Back to the first byte (of the text, for a file read expanded).
  bool rewind();
  // Bytes consumed so far.
  int64_t position() const { return consumed_; }
  // false once a read failed (error number kept in error()); the reader then
  // behaves as at the end of the file.
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  void close();

 private:
  struct Expander;
  bool fill();
  bool fill_raw();
  bool fill_expanded();
  bool read_line_view_otherwise(std::string_view* line, bool* had_line_end);
  int handle_ = -1;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;  // unread bytes of buffer_
  std::string spilled_;         // a line that runs over the end of buffer_
  int64_t consumed_ = 0;
  int error_ = 0;
  Checksum checksum_;
  bool keeps_checksum_ = false;
  bool may_expand_ = false;  // opened by open_expanding
  bool sniffed_ = false;     // the first bytes were looked at
  bool expanded_ = false;
  std::string damage_;
  std::unique_ptr<Expander> expander_;
};

}  // namespace platform
