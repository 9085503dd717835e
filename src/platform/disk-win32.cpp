// The host's own disk on Windows: the runtime's file descriptors for
// handles. Logs and other text are opened to be shared with every other
// program (the BBS and the mailers go on writing their logs, and may rename
// or delete them); a replacement's temporary file is kept from writers and
// from the commands the program starts; a move replaces its target in one
// step, written through.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/disk.h"
#include "platform/files.h"
#include "platform/host_fs.h"
#include "platform/host_win32.h"

namespace platform {
namespace {

// Another program (a virus scanner, the BBS listing the catalogue) may hold
// a file for a moment; a move is tried again for about half a second.
constexpr int kMoveAttempts = 10;
constexpr DWORD kMoveRetryMillis = 50;

// The attributes of the old file that the new one keeps.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_transient(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
         code == ERROR_ACCESS_DENIED;
}

int open_shared_for_reading(const std::string& path, DWORD share) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 1;; ++attempt) {
    handle = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) break;
    // Kept out by a writer of the moment (the BBS appending an upload line):
    // tried again, as a move is.
    const DWORD code = GetLastError();
    if (attempt >= kMoveAttempts || code != ERROR_SHARING_VIOLATION) {
      host::set_errno_from_windows(code);
      return -1;
    }
    Sleep(kMoveRetryMillis);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    const int err = errno;
    CloseHandle(handle);
    errno = err;
  }
  return fd;
}

// `path` with its file name as the folder spells it: ReplaceFile may give
// the new file the name it is handed (Wine on a file system with case does),
// and the file keeps its own spelling.
std::string spelt_as_on_disk(const std::string& path) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA(path.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return path;
  FindClose(search);
  const size_t separator = path.find_last_of("\\/:");
  return path.substr(0, separator == std::string::npos ? 0 : separator + 1) + found.cFileName;
}

int open_with(const std::string& path, int flags, int share) {
  int fd = -1;
  const errno_t err =
      _sopen_s(&fd, path.c_str(), flags | _O_BINARY | _O_NOINHERIT, share, _S_IREAD | _S_IWRITE);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return fd;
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

class WindowsDisk : public Disk {
 public:
  int open(const std::string& path, Open how, const std::string&) override {
    switch (how) {
      case Open::kRead:
        return open_shared_for_reading(path,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
      case Open::kReadDenyWrite:
        // The BBS opens its files with share modes: its append waits (or
        // fails and is retried) while this is open; the move over the file
        // is let through.
        return open_shared_for_reading(path, FILE_SHARE_READ | FILE_SHARE_DELETE);
      case Open::kTruncate:
        return open_with(path, _O_WRONLY | _O_TRUNC, _SH_DENYNO);
      case Open::kAppend:
        return open_with(path, _O_WRONLY | _O_APPEND, _SH_DENYNO);
      case Open::kCreateTruncate:
        return open_with(path, _O_WRONLY | _O_TRUNC | _O_CREAT, _SH_DENYNO);
      case Open::kCreateAppend:
        return open_with(path, _O_WRONLY | _O_APPEND | _O_CREAT, _SH_DENYNO);
      case Open::kCreateExclusive:
        return open_with(path, _O_WRONLY | _O_CREAT | _O_EXCL, _SH_DENYWR);
    }
    errno = EINVAL;
    return -1;
  }

  int64_t read(int handle, char* buffer, size_t size) override {
    const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    return _read(handle, buffer, chunk);
  }

  int64_t write(int handle, const char* data, size_t size) override {
    const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    return _write(handle, data, chunk);
  }

  bool seek(int handle, int64_t offset) override {
    return _lseeki64(handle, offset, SEEK_SET) >= 0;
  }

  bool flush(int handle) override { return _commit(handle) == 0; }

  bool close(int handle) override { return _close(handle) == 0; }

  // A file held open cannot be moved over here.
  bool moves_over_open_files() const override { return false; }

  // The moves are written through (MOVEFILE_WRITE_THROUGH) and Windows has
  // no flush for a folder's entries.
  bool flush_folder(const std::string&) override { return true; }

  bool rename(const std::string& from, const std::string& to) override {
    const DWORD old_attributes = GetFileAttributesA(to.c_str());
    if (old_attributes != INVALID_FILE_ATTRIBUTES && (old_attributes & kKeptAttributes) != 0)
      SetFileAttributesA(from.c_str(), (old_attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE);
    for (int attempt = 1;; ++attempt) {
      // A file that is there is replaced by ReplaceFile, which gives the new
      // file the old one's access rights (the BBS's user must still read and
      // append to it); where it fails with both names left as they were, or
      // nothing is there yet, the file is moved.
      if (old_attributes != INVALID_FILE_ATTRIBUTES &&
          ReplaceFileA(spelt_as_on_disk(to).c_str(), from.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr))
        return true;
      if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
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

  bool unlink(const std::string& path) override { return _unlink(path.c_str()) == 0; }

  bool status(const std::string& path, FileStatus* status) override {
    struct _stat64 st;
    if (!stat_path(path, &st)) return false;
    status->size = static_cast<int64_t>(st.st_size);
    status->mtime = static_cast<int64_t>(st.st_mtime);
    status->mtime_nanos = 0;
    status->is_directory = (st.st_mode & _S_IFDIR) != 0;
    status->is_regular = (st.st_mode & _S_IFREG) != 0;
    status->device = static_cast<uint64_t>(st.st_dev);
    status->id = 0;
    return true;
  }

  bool list(const std::string& dir, std::vector<std::string>* names) override {
    WIN32_FIND_DATAA found;
    const std::string pattern = host::child_path(dir, "*");
    const HANDLE handle = FindFirstFileA(pattern.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE) {
      host::set_errno_from_windows(GetLastError());
      return false;
    }
    names->clear();
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileA(handle, &found));
    const DWORD code = GetLastError();
    FindClose(handle);
    if (code != ERROR_NO_MORE_FILES) {
      host::set_errno_from_windows(code);
      return false;
    }
    return true;
  }
};

}  // namespace

std::vector<OwnerNotKept> take_owners_not_kept() {
  return {};  // the replacement keeps the file's access rights
}

Disk& host_disk() {
  static WindowsDisk disk;
  return disk;
}

}  // namespace platform
