// Binary reading of the BBS's area file, file index and timestamp file; the
// host files seek and measure beyond 2 GB.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

BinaryFile::~BinaryFile() {
  close();
}

bool BinaryFile::open_read(const std::string& dos_path) {
  close();
  file_ = std::fopen(host_path(dos_path).c_str(), "rb");
  return file_ != nullptr;
}

size_t BinaryFile::read(void* buffer, size_t n) {
  if (file_ == nullptr || n == 0) return 0;
  return std::fread(buffer, 1, n, file_);
}

bool BinaryFile::at_end() const {
  if (file_ == nullptr) return true;
  return tell() >= size();
}

void BinaryFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace platform
