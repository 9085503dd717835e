// The host layer: binary access to the BBS's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Unbuffered-style binary access for the BBS's area file, its file index and
// the timestamp file.
class BinaryFile {
 public:
  BinaryFile() = default;
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  bool open_read(const std::string& dos_path);  // false (error number set)
  bool is_open() const { return handle_ >= 0; }
  // Reads up to `n` bytes; returns how many were read (fewer only at the
  // end of the file or on a read error, see ok()).
  size_t read(void* buffer, size_t n);
  bool seek(int64_t offset);
  int64_t tell() const;
  int64_t size() const;
  bool at_end() const;  // position at or past the end of the file
  // false once a read failed (error number kept in error()).
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  void close();

 private:
  int handle_ = -1;
  int64_t position_ = 0;
  int64_t size_ = 0;
  int error_ = 0;
};

}  // namespace platform
