// Text files written with CR LF line ends, every write checked.
#include "platform/text_writer.h"

#include <cerrno>

#include "platform/disk.h"
#include "platform/host_fs.h"

namespace platform {

TextWriter::~TextWriter() {
  finish(false);
}

bool TextWriter::open(const std::string& dos_path, Mode mode) {
  close();
  std::string path;
  if (!host::resolve(dos_path, &path)) return false;
  const bool append = mode == Mode::kAppend;
  // An existing file (the log, opened for every line) leaves its folder as
  // it is; only a new file changes the folder's listing.
  int handle = disk().open(path, append ? Disk::Open::kAppend : Disk::Open::kTruncate);
  if (handle < 0 && errno == ENOENT) {
    host::prepare_change(path);
    handle = disk().open(path, append ? Disk::Open::kCreateAppend : Disk::Open::kCreateTruncate);
    if (handle >= 0) host::note_created(path);
  }
  if (handle < 0) return false;
  out_.start(handle);
  ok_ = true;
  error_ = 0;
  return true;
}

bool TextWriter::write(std::string_view bytes) {
  return out_.write(bytes);
}

bool TextWriter::write_line(std::string_view line) {
  return write(line) && write("\r\n");
}

bool TextWriter::flush() {
  if (out_.handle() >= 0 && ok_ && !out_.drain()) {
    ok_ = false;
    error_ = out_.error();
  }
  if (!ok_) errno = error_;
  return ok_;
}

bool TextWriter::close() {
  return finish(true);
}

bool TextWriter::finish(bool give_back) {
  if (out_.handle() >= 0) {
    const bool drained = give_back ? out_.release() : out_.drain();
    if (!drained && ok_) {
      ok_ = false;
      error_ = out_.error();
    }
    errno = 0;
    if (!disk().close(out_.handle()) && ok_) {
      ok_ = false;
      error_ = errno != 0 ? errno : EIO;
    }
    out_.start(-1);
  }
  if (!ok_) errno = error_;
  return ok_;
}

}  // namespace platform
