// Binary reading of the BBS's area file, file index and timestamp file.
#include <sys/stat.h>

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

bool BinaryFile::seek(int64_t offset) {
  if (file_ == nullptr || offset < 0) return false;
  return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t BinaryFile::tell() const {
  if (file_ == nullptr) return -1;
  return static_cast<int64_t>(ftello(file_));
}

int64_t BinaryFile::size() const {
  if (file_ == nullptr) return -1;
  struct stat st;
  if (fstat(fileno(file_), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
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
