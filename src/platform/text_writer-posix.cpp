// Text files written with CR LF line ends, every write checked.
#include <cerrno>
#include <cstdio>

#include "platform/host_fs.h"
#include "platform/platform.h"

namespace platform {

TextWriter::~TextWriter() {
  close();
}

bool TextWriter::open(const std::string& dos_path, Mode mode) {
  close();
  const std::string path = host_path(dos_path);
  host::prepare_change(path);  // the file may be new
  file_ = std::fopen(path.c_str(), mode == Mode::kAppend ? "ab" : "wb");
  if (file_ == nullptr) return false;
  host::note_created(path);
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
