// Text files written with CR LF line ends, every write checked; the host
// files open them.
#include <cerrno>
#include <cstdio>

#include "platform/checked_write.h"
#include "platform/platform.h"

namespace platform {

TextWriter::~TextWriter() {
  close();
}

bool TextWriter::write(std::string_view bytes) {
  return checked_write(file_, bytes, ok_, error_);
}

bool TextWriter::write_line(std::string_view line) {
  return write(line) && write("\r\n");
}

bool TextWriter::flush() {
  if (file_ != nullptr && ok_) {
    errno = 0;
    if (std::fflush(file_) != 0) {
      ok_ = false;
      error_ = errno != 0 ? errno : EIO;
    }
  }
  if (!ok_) errno = error_;
  return ok_;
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
