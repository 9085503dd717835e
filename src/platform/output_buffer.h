// The host layer: the buffered, checked output of a file being written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform {

// The bytes written to a file, in blocks, so that the first failure sticks:
// once a write failed every later one fails with the same error number, and
// a writer's caller can check once, at the end. It also keeps the length of
// everything written. Shared by TextWriter and FileReplacer.
class Checksum;

class OutputBuffer {
 public:
  // With `checksum`, every byte written out is added to it.
  void start(int handle, Checksum* checksum = nullptr);
  bool write(std::string_view bytes) {
    // A small piece with room in the block, the common case, is only
    // copied: writers call this for every line and every line end.
    if (bytes.size() < kGatheredPiece && used_ + bytes.size() < kBlockSize && block_ &&
        error_ == 0 && handle_ >= 0) {
      std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      length_ += static_cast<int64_t>(bytes.size());
      return true;
    }
    return write_otherwise(bytes);
  }
  // `line` and its line end (CR LF unless given), gathered as one piece
  // where they fit.
  bool write_line(std::string_view line, std::string_view line_end = "\r\n") {
    const size_t size = line.size() + line_end.size();
    if (size < kGatheredPiece && used_ + size < kBlockSize && block_ && error_ == 0 &&
        handle_ >= 0) {
      char* out = block_.get() + used_;
      if (!line.empty()) std::memcpy(out, line.data(), line.size());
      std::memcpy(out + line.size(), line_end.data(), line_end.size());
      used_ += size;
      length_ += static_cast<int64_t>(size);
      return true;
    }
    return write(line) && write(line_end);
  }
  // Writes out what is held; false (error number set) once anything failed.
  bool drain();
  // drain(), and the block given back for the next writer: a batch keeps
  // hundreds of files open until it commits.
  bool release();
  // Ends with `err` (or EIO) as the failure.
  void fail(int err);
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  int handle() const { return handle_; }
  int64_t length() const { return length_; }

 private:
  // Pieces below this size are gathered into blocks of kBlockSize; a larger
  // one goes out as it is rather than through a copy.
  static constexpr size_t kBlockSize = 64 * 1024;
  static constexpr size_t kGatheredPiece = 8 * 1024;
  bool write_otherwise(std::string_view bytes);

  int handle_ = -1;
  Checksum* checksum_ = nullptr;
  std::unique_ptr<char[]> block_;  // taken at the first write
  size_t used_ = 0;                // bytes held in block_
  int error_ = 0;
  int64_t length_ = 0;
};

}  // namespace platform
