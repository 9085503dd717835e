// Positions and sizes of binary files on Windows.
#include <io.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {

bool BinaryFile::seek(int64_t offset) {
  if (file_ == nullptr || offset < 0) return false;
  return _fseeki64(file_, offset, SEEK_SET) == 0;
}

int64_t BinaryFile::tell() const {
  if (file_ == nullptr) return -1;
  return static_cast<int64_t>(_ftelli64(file_));
}

int64_t BinaryFile::size() const {
  if (file_ == nullptr) return -1;
  return static_cast<int64_t>(_filelengthi64(_fileno(file_)));
}

}  // namespace platform
