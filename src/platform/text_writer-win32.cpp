// Opening text files for writing on Windows. Binary mode: text_writer.cpp
// writes the CR LF itself, so both hosts write the same bytes.
#include <share.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {

bool TextWriter::open(const std::string& dos_path, Mode mode) {
  close();
  // Deny none, so that the sysop can watch the log while it grows; "N" keeps
  // the file from the commands the program starts.
  file_ = _fsopen(host_path(dos_path).c_str(), mode == Mode::kAppend ? "abN" : "wbN", _SH_DENYNO);
  if (file_ == nullptr) return false;
  ok_ = true;
  error_ = 0;
  return true;
}

}  // namespace platform
