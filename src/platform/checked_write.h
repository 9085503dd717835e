// Writing to an open file so that the first failure sticks: once one write
// failed, every later one fails with the same error number, so a writer's
// caller can check once, at the end. Shared by TextWriter and FileReplacer.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace platform {

inline bool checked_write(std::FILE* file, std::string_view bytes, bool& ok, int& error) {
  if (file == nullptr) {
    if (ok) error = EBADF;
    ok = false;
  }
  if (!ok) {
    errno = error;
    return false;
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    ok = false;
    error = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

}  // namespace platform
