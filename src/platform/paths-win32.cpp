// Paths on Windows are the system's own: drive letters, both separators and
// names without case are the file system's business. Only a drive that
// TLY_DRIVE_X names is mapped, onto that folder (the example BBS run on a
// copy while its paths name C:).
#include <windows.h>

#include <cerrno>
#include <cstdlib>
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

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// The folder that stands for drive `letter`, without separators at its end:
// the value of TLY_DRIVE_X; false when that is unset or empty.
bool drive_folder(char letter, std::string* folder) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return false;
  const std::string variable = std::string("TLY_DRIVE_") + letter;
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr || *value == '\0') return false;
  *folder = value;
  while (!folder->empty() && is_separator(folder->back())) folder->pop_back();
  return true;
}

}  // namespace

std::string host_path(const std::string& dos_path) {
  std::string folder;
  if (dos_path.size() < 2 || dos_path[1] != ':' || !drive_folder(dos_path[0], &folder))
    return dos_path;
  // "C:\MAX", "C:MAX" and "C:" lie in the folder (a drive's current folder
  // is its root here, as on the POSIX host).
  std::string rest = dos_path.substr(2);
  if (rest.empty() || !is_separator(rest.front())) rest.insert(0, "\\");
  return folder + rest;
}

bool file_identity_checked(const std::string& dos_path, std::string* identity) {
  *identity = file_identity(dos_path);
  return true;
}

std::string file_identity(const std::string& dos_path) {
  std::string path = host::full_path(host_path(dos_path));
  // The long names of what exists, so that an 8.3 alias is the same file.
  path = path_from(
      [&path](char* buffer, DWORD size) { return GetLongPathNameA(path.c_str(), buffer, size); },
      path);
  if (!path.empty()) CharUpperBuffA(&path[0], static_cast<DWORD>(path.size()));
  return path;
}

std::string directory_identity(const std::string& dos_dir) {
  std::string dir = dos_dir.empty() ? std::string(".") : host_path(dos_dir);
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
