// The host's part of a file replacement on a POSIX host: the file behind a
// link, absolute paths for the journal.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/host_fs.h"

namespace platform {
namespace host {

std::string replacement_target(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::vector<char> resolved(PATH_MAX + 1);
  if (realpath(path.c_str(), resolved.data()) == nullptr) return path;
  return resolved.data();
}

std::string absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(PATH_MAX + 1);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return path;
  return child_path(cwd.data(), path);
}

std::string child_path(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace host
}  // namespace platform
