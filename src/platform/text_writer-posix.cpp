// Opening text files for writing on a POSIX host.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/host_fs.h"
#include "platform/platform.h"

namespace platform {
namespace {

int open_file(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

bool TextWriter::open(const std::string& dos_path, Mode mode) {
  close();
  const std::string path = host_path(dos_path);
  const int mode_flags = mode == Mode::kAppend ? O_APPEND : O_TRUNC;
  // An existing file (the log, opened for every line) leaves its directory
  // as it is; only a new file changes the directory's listing.
  int fd = open_file(path, mode_flags);
  if (fd < 0 && errno == ENOENT) {
    host::prepare_change(path);
    fd = open_file(path, mode_flags | O_CREAT);
    if (fd >= 0) host::note_created(path);
  }
  if (fd < 0) return false;
  file_ = fdopen(fd, mode == Mode::kAppend ? "ab" : "wb");
  if (file_ == nullptr) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  ok_ = true;
  error_ = 0;
  return true;
}

}  // namespace platform
