// Paths on Windows are the system's own: drive letters, both separators and
// names without case are the file system's business.
#include <windows.h>

#include <cerrno>
#include <vector>

#include "platform/host_win32.h"
#include "platform/paths.h"

namespace platform {
namespace {

// A path from one of the ...PathNameA calls, which report the room they need
// when `buffer` is too small.
template <typename Call>
std::string path_from(Call call, const std::string& fallback) {
  DWORD needed = call(nullptr, 0);
  for (int attempt = 0; attempt < 3 && needed != 0; ++attempt) {
    std::vector<char> buffer(needed + 1);
    const DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) break;
    if (length < buffer.size()) return std::string(buffer.data(), length);
    needed = length;
  }
  return fallback;
}

}  // namespace

std::string host_path(const std::string& dos_path) {
  return dos_path;
}

bool file_identity_checked(const std::string& dos_path, std::string* identity) {
  *identity = file_identity(dos_path);
  return true;
}

std::string file_identity(const std::string& dos_path) {
  std::string path = host::full_path(dos_path);
  // The long names of what exists, so that an 8.3 alias is the same file.
  path = path_from(
      [&path](char* buffer, DWORD size) { return GetLongPathNameA(path.c_str(), buffer, size); },
      path);
  if (!path.empty()) CharUpperBuffA(&path[0], static_cast<DWORD>(path.size()));
  return path;
}

std::string directory_identity(const std::string& dos_dir) {
  std::string dir = dos_dir.empty() ? std::string(".") : dos_dir;
  while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') &&
         !(dir.size() == 3 && dir[1] == ':')) {
    dir.pop_back();
  }
  const DWORD attributes = GetFileAttributesA(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = ENOENT;
    return "";
  }
  return file_identity(dir);
}

namespace host {

std::string full_path(const std::string& path) {
  return path_from(
      [&path](char* buffer, DWORD size) {
        return GetFullPathNameA(path.c_str(), size, buffer, nullptr);
      },
      path);
}

}  // namespace host
}  // namespace platform
