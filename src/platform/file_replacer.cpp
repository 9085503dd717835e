// The writing side of a file replacement, the same on every host; the host
// files make the temporary file and put it in place.
#include <cerrno>
#include <cstdio>

#include "platform/checked_write.h"
#include "platform/platform.h"

namespace platform {

FileReplacer::~FileReplacer() {
  abort();
}

bool FileReplacer::fail(int err) {
  abort();
  errno = err != 0 ? err : EIO;
  return false;
}

bool FileReplacer::write(std::string_view bytes) {
  return checked_write(file_, bytes, ok_, error_);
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
