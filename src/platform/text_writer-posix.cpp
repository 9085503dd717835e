// Text files written with CR LF line ends, every write checked.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/host_fs.h"
#include "platform/platform.h"

namespace platform {

TextWriter::~TextWriter() {
  close();
}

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

bool TextWriter::write(std::string_view bytes) {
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

bool TextWriter::write_line(std::string_view line) {
  return write(line) && write("\r\n");
}

bool TextWriter::close() {
  if (file_ != nullptr) {
    errno = 0;
    if (std::fclose(file_) != 0 && ok_) {
      ok_ = false;
      error_ = errno != 0 ? errno : EIO;
    }
    file_ = nullptr;
  }
  if (!ok_) errno = error_;
  return ok_;
}

}  // namespace platform
