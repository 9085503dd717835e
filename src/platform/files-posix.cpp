// File status, deletion and renaming on a POSIX host.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_fs.h"
#include "platform/platform.h"

namespace platform {

// Each call maps its DOS path with host_path() and makes one POSIX call on the result. Deleting
// and renaming also bracket that call with prepare_change() and the notes for the cached listings.
bool file_stat(const std::string& dos_path, FileStatus* status) {
  struct stat st;
  if (::stat(host_path(dos_path).c_str(), &st) != 0) return false;
  if (status != nullptr) {
    status->size = static_cast<int64_t>(st.st_size);
    status->mtime = static_cast<int64_t>(st.st_mtime);
    status->is_directory = S_ISDIR(st.st_mode);
  }
  return true;
}

bool file_unlink(const std::string& dos_path) {
  const std::string path = host_path(dos_path);
  host::prepare_change(path);
  if (::unlink(path.c_str()) != 0) return false;
  host::note_removed(path);
  return true;
}

bool file_rename(const std::string& from_dos, const std::string& to_dos) {
  const std::string from = host_path(from_dos);
  const std::string to = host_path(to_dos);
  host::prepare_change(from);
  host::prepare_change(to);
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  // Removal is noted first: when both names resolve to one path, rename() succeeds and the file
  // stays, so its creation must be noted last.
  host::note_removed(from);
  host::note_created(to);
  return true;
}

}  // namespace platform
