// File status, deletion and renaming on Windows.
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/host_win32.h"
#include "platform/platform.h"

namespace platform {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool stat_path(const std::string& path, struct _stat64* st) {
  if (_stat64(path.c_str(), st) == 0) return true;
  // The runtime refuses a directory named with a trailing separator
  // ("C:\FILES\") but for a root; such a name is taken as the directory.
  std::string trimmed = path;
  while (trimmed.size() > 1 && is_separator(trimmed.back()) &&
         !(trimmed.size() == 3 && trimmed[1] == ':'))
    trimmed.pop_back();
  if (trimmed.size() == path.size()) return false;
  const int err = errno;
  if (_stat64(trimmed.c_str(), st) == 0 && (st->st_mode & _S_IFDIR) != 0) return true;
  errno = err;
  return false;
}

}  // namespace

bool file_stat(const std::string& dos_path, FileStatus* status) {
  struct _stat64 st;
  if (!stat_path(host_path(dos_path), &st)) return false;
  if (status != nullptr) {
    status->size = static_cast<int64_t>(st.st_size);
    status->mtime = static_cast<int64_t>(st.st_mtime);
    status->is_directory = (st.st_mode & _S_IFDIR) != 0;
  }
  return true;
}

bool file_unlink(const std::string& dos_path) {
  return _unlink(host_path(dos_path).c_str()) == 0;
}

bool file_rename(const std::string& from_dos, const std::string& to_dos) {
  // Like rename() on the other host: an existing target is replaced.
  if (MoveFileExA(host_path(from_dos).c_str(), host_path(to_dos).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  host::set_errno_from_windows(GetLastError());
  return false;
}

}  // namespace platform
