// The host's part of a file replacement on Windows: full paths for the
// journal, folders of paths.
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/host_fs.h"
#include "platform/host_win32.h"
#include "platform/paths.h"

namespace platform {
namespace host {

std::string replacement_target(const std::string& path) {
  return path;
}

std::string absolute_path(const std::string& path) {
  // Full paths, so that a journal names the files whatever the working
  // directory of a later run.
  return full_path(path);
}

std::string parent_directory(const std::string& path) {
  const SplitPath parts = _splitpath(path);
  std::string dir = parts.drive + parts.dir;
  if (dir.empty()) return ".";
  // The root keeps its separator, "F:" alone is the drive's current folder.
  const bool root = dir.size() == 1 || (dir.size() == 3 && dir[1] == ':');
  if (!root && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

std::string child_path(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  const char last = dir.back();
  return last == '\\' || last == '/' || last == ':' ? dir + name : dir + "\\" + name;
}

// Windows ignores case itself: there are no listings to keep, and no
// lookup that could fail.
void note_lookup_error(int) {}
bool resolve(const std::string& dos_path, std::string* host_path) {
  *host_path = platform::host_path(dos_path);
  return true;
}

bool list_directory(const std::string& dir, std::vector<std::string>* names) {
  return disk().list(dir, names);
}

void prepare_change(const std::string&) {}
void note_created(const std::string&) {}
void note_removed(const std::string&) {}
void prepare_renames(const std::vector<std::pair<std::string, std::string>>&) {}
void note_renames(const std::vector<std::pair<std::string, std::string>>&,
                  const std::vector<int>&) {}
void forget_all_directories() {}
void forget_resolved_directories() {}

}  // namespace host
}  // namespace platform
