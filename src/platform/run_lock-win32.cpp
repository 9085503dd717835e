// The run's lock on Windows: one byte far past the end of each file, locked
// through a handle that shares the file with every other program. Windows
// drops it with the process; no reader or writer of the file's content ever
// meets it.
#include <windows.h>

#include <algorithm>
#include <tuple>

#include "platform/run_lock.h"

namespace platform {
namespace {

// Far beyond any file a BBS keeps, below the largest offset Windows takes.
constexpr DWORD kLockedOffsetHigh = 0x7FFFFFF0;

}  // namespace

bool RunLock::try_all(const std::vector<std::string>& host_paths, std::string* busy_path) {
  struct File {
    std::tuple<DWORD, DWORD, DWORD> identity;
    HANDLE handle;
    std::string name;
  };
  std::vector<File> files;
  for (const std::string& path : host_paths) {
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) continue;  // a file that is not there needs no lock
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      CloseHandle(handle);
      continue;
    }
    const auto identity =
        std::make_tuple(info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    const bool known = std::any_of(files.begin(), files.end(),
                                   [&](const File& file) { return file.identity == identity; });
    if (known) {
      CloseHandle(handle);
      continue;
    }
    files.push_back({identity, handle, path});
  }
  std::sort(files.begin(), files.end(),
            [](const File& a, const File& b) { return a.identity < b.identity; });
  bool all = true;
  for (const File& file : files) {
    OVERLAPPED at = {};
    at.OffsetHigh = kLockedOffsetHigh;
    if (LockFileEx(file.handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at))
      continue;
    // A file system without such locks gives no protection, and no reason
    // to stop the run either.
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) continue;
    *busy_path = file.name;
    all = false;
    break;
  }
  for (const File& file : files) {
    if (all) {
      handles_.push_back(reinterpret_cast<intptr_t>(file.handle));
    } else {
      CloseHandle(file.handle);  // what was taken goes with the handle
    }
  }
  return all;
}

void RunLock::release() {
  for (intptr_t handle : handles_) CloseHandle(reinterpret_cast<HANDLE>(handle));
  handles_.clear();
}

}  // namespace platform
