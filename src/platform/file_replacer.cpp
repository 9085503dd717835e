// The writing side of a file replacement, the same on every host; the host
// files make the temporary file and put it in place.
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace platform {

FileReplacer::~FileReplacer() {
  abort();
}

bool FileReplacer::write(std::string_view bytes) {
  if (file_ == nullptr) {
    if (ok_) error_ = EBADF;
    ok_ = false;
  }
  if (!ok_) {
    errno = error_;
    return false;
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    ok_ = false;
    error_ = errno != 0 ? errno : EIO;
    return false;
  }
  return true;
}

bool FileReplacer::write_line(std::string_view line) {
  return write(line) && write("\r\n");
}

bool replace_file(const std::string& dos_path, std::string_view content) {
  FileReplacer replacer;
  if (!replacer.begin(dos_path)) return false;
  replacer.write(content);
  return replacer.commit();
}

}  // namespace platform
