// Positions and sizes of binary files on a POSIX host.
#include <sys/stat.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {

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

}  // namespace platform
