// Safe replacement of a file on Windows: the new content goes to a temporary
// file in the target's directory, is flushed to disk and then moved over the
// target in one step (MoveFileEx, written through), so a failure or a crash
// leaves either the old or the new content.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/host_win32.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr int kMaxNameAttempts = 100;
// Another program (a virus scanner, the BBS listing the catalogue) may hold
// the file for a moment; the move is tried again for about half a second.
constexpr int kMoveAttempts = 10;
constexpr DWORD kMoveRetryMillis = 50;

// The attributes of the old file that the new one keeps.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

int open_new_file(const std::string& name) {
  int fd = -1;
  const errno_t err =
      _sopen_s(&fd, name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
               _SH_DENYWR, _S_IREAD | _S_IWRITE);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return fd;
}

bool is_transient(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED;
}

bool move_into_place(const std::string& temp, const std::string& target) {
  const DWORD old_attributes = GetFileAttributesA(target.c_str());
  if (old_attributes != INVALID_FILE_ATTRIBUTES && (old_attributes & kKeptAttributes) != 0)
    SetFileAttributesA(temp.c_str(), (old_attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExA(temp.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD code = GetLastError();
    const bool read_only = old_attributes != INVALID_FILE_ATTRIBUTES &&
                           (old_attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (attempt >= kMoveAttempts || read_only || !is_transient(code)) {
      host::set_errno_from_windows(code);
      return false;
    }
    Sleep(kMoveRetryMillis);
  }
}

}  // namespace

bool FileReplacer::begin(const std::string& dos_path) {
  abort();
  target_host_ = host_path(dos_path);
  struct _stat64 st;
  if (_stat64(target_host_.c_str(), &st) == 0 && (st.st_mode & _S_IFDIR) != 0) {
    errno = EISDIR;
    return false;
  }
  // A device cannot be replaced by a file without being lost.
  if (_stat64(target_host_.c_str(), &st) == 0 && (st.st_mode & _S_IFREG) == 0) {
    errno = EINVAL;
    return false;
  }
  const SplitPath parts = _splitpath(target_host_);
  const std::string stem =
      parts.drive + parts.dir + ".tly-new-" + std::to_string(GetCurrentProcessId()) + "-";
  static unsigned sequence = 0;
  int fd = -1;
  std::string name;
  for (int attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
    name = stem + std::to_string(sequence++);
    fd = open_new_file(name);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  temp_host_ = name;
  file_ = _fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int err = errno;
    _close(fd);
    abort();
    errno = err;
    return false;
  }
  ok_ = true;
  error_ = 0;
  return true;
}

bool FileReplacer::finish_temporary(bool sync) {
  if (file_ == nullptr) return fail(ok_ ? EBADF : error_);
  if (!ok_) return fail(error_);
  if (std::fflush(file_) != 0) return fail(errno);
  if (sync && _commit(_fileno(file_)) != 0) return fail(errno);
  const int close_result = std::fclose(file_);
  file_ = nullptr;
  if (close_result != 0) return fail(errno);
  return true;
}

bool FileReplacer::commit() {
  if (!finish_temporary(true)) return false;
  if (!move_into_place(temp_host_, target_host_)) return fail(errno);
  temp_host_.clear();
  return true;
}

bool FileReplacer::prepare(std::string* temp_host, std::string* target_host) {
  if (!finish_temporary(false)) return false;
  // Full paths, so that a journal names the files whatever the working
  // directory of a later run.
  *temp_host = host::full_path(temp_host_);
  *target_host = host::full_path(target_host_);
  // The file is the caller's now: the replacer no longer removes it.
  temp_host_.clear();
  return true;
}

bool move_prepared_file(const std::string& temp_host, const std::string& target_host) {
  return move_into_place(temp_host, target_host);
}

bool flush_to_disk(const std::vector<std::string>& host_paths) {
  // The moves are written through (MOVEFILE_WRITE_THROUGH), so the files'
  // content is all that is left to flush; Windows has no flush for a
  // directory's entries.
  for (const std::string& path : host_paths) {
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      host::set_errno_from_windows(GetLastError());
      return false;
    }
    const bool ok = FlushFileBuffers(handle) != 0;
    const DWORD code = GetLastError();
    CloseHandle(handle);
    if (!ok) {
      host::set_errno_from_windows(code);
      return false;
    }
  }
  return true;
}

void FileReplacer::abort() {
  const int saved_errno = errno;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_host_.empty()) _unlink(temp_host_.c_str());
  temp_host_.clear();
  errno = saved_errno;
}

}  // namespace platform
