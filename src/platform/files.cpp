// File status, reading, deletion and renaming through the disk, with the cached
// listings of the folders kept current.
#include "platform/files.h"

#include <cerrno>

#include "platform/disk.h"
#include "platform/host_fs.h"
#include "platform/paths.h"

namespace platform {

bool file_stat(const std::string& dos_path, FileStatus* status) {
  FileStatus found;
  std::string path;
  if (!host::resolve(dos_path, &path) || !disk().status(path, &found)) return false;
  if (status != nullptr) *status = found;
  return true;
}

bool file_exists(const std::string& dos_path) {
  return file_stat(dos_path, nullptr);
}

bool read_host_file(const std::string& host_path, std::string* text) {
  FileStatus status;
  if (disk().status(host_path, &status) && status.is_directory) {
    errno = EISDIR;
    return false;
  }
  const int handle = disk().open(host_path, Disk::Open::kRead);
  if (handle < 0) return false;
  // Room for the whole file and one byte more, so that a file of the size
  // the status gave is read to its end without growing the text, and no
  // more: every byte of the room is touched, and a log scan reads hundreds
  // of catalogues. A file whose status tells no size gets a block.
  constexpr size_t kRoomWithoutSize = 64 * 1024;
  text->clear();
  size_t used = 0;
  text->resize(status.size > 0 ? static_cast<size_t>(status.size) + 1 : kRoomWithoutSize);
  int64_t n;
  while ((n = disk().read(handle, &(*text)[used], text->size() - used)) > 0) {
    used += static_cast<size_t>(n);
    if (used == text->size()) text->resize(text->size() * 2);
  }
  text->resize(used);
  const int err = errno;
  disk().close(handle);
  errno = err;
  return n == 0;
}

bool host_path_checked(const std::string& dos_path, std::string* host_path) {
  return host::resolve(dos_path, host_path);
}

bool file_unlink(const std::string& dos_path) {
  std::string path;
  if (!host::resolve(dos_path, &path)) return false;
  host::prepare_change(path);
  if (!disk().unlink(path)) return false;
  host::note_removed(path);
  return true;
}

bool file_rename(const std::string& from_dos, const std::string& to_dos) {
  std::string from, to;
  if (!host::resolve(from_dos, &from) || !host::resolve(to_dos, &to)) return false;
  host::prepare_change(from);
  host::prepare_change(to);
  if (!disk().rename(from, to)) return false;
  host::note_removed(from);
  host::note_created(to);
  return true;
}

}  // namespace platform
