// File status, reading, deletion and renaming through the disk, with the cached
// listings of the folders kept current.
#include "platform/files.h"

#include <cerrno>

#include "platform/disk.h"
#include "platform/host_fs.h"
#include "platform/paths.h"

namespace platform {

// The status is gathered in a local first, so a failure leaves the caller's `status` as it was;
// null asks only whether the lookup succeeds.
bool file_stat(const std::string& dos_path, FileStatus* status) {
  FileStatus found;
  std::string path;
  if (!host::resolve(dos_path, &path) || !disk().status(path, &found)) return false;
  if (status != nullptr) *status = found;
  return true;
}

// True for a folder as well, and false also when the path cannot be resolved.
bool file_exists(const std::string& dos_path) {
  return file_stat(dos_path, nullptr);
}

bool list_folder(const std::string& dos_dir, std::vector<std::string>* names) {
  std::string path;
  if (dos_dir.empty()) {
    path = ".";
  } else if (!host::resolve(dos_dir, &path)) {
    return false;
  }
  return host::list_directory(path, names);
}

bool host_path_checked(const std::string& dos_path, std::string* host_path) {
  return host::resolve(dos_path, host_path);
}

bool file_unlink(const std::string& dos_path) {
  std::string path;
  if (!host::resolve(dos_path, &path)) return false;
  host::prepare_change(path);
  // A failed deletion returns before note_removed(), so the cached listing does not lose a name
  // that is still on disk.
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
  // Removal is noted before creation, so when both names resolve to one path it ends up noted as
  // present.
  host::note_removed(from);
  host::note_created(to);
  return true;
}

}  // namespace platform
