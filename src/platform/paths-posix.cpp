// DOS paths onto a POSIX host: drive letters through TLY_DRIVE_X, both
// separators, and names matched without regard to case as the BBS's own file
// systems did.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/disk.h"
#include "platform/files.h"
#include "platform/host_fs.h"
#include "platform/paths.h"
#include <unordered_map>

namespace platform {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The host directory that stands for drive `letter`.
std::string drive_root(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  const std::string variable = std::string("TLY_DRIVE_") + letter;
  const char* value = std::getenv(variable.c_str());
  std::string root = value != nullptr && *value != '\0' ? value : "/";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::vector<std::string> components_of(const std::string& text) {
  std::vector<std::string> components;
  size_t pos = 0;
  while (pos < text.size()) {
    if (is_separator(text[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < text.size() && !is_separator(text[end])) ++end;
    if (text.compare(pos, end - pos, ".") != 0) components.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return components;
}

// Appends components[at...] to host path `base`. Each is taken as written
// when it exists, else matched without regard to case; when a directory
// holds several names that differ only in case (Spool and spool), the one
// under which the rest of the path exists wins, the exact spelling first.
// Returns whether every component exists; from the first that names nothing
// on, the components are kept as written (under the first candidate).
bool resolve_from(const std::string& base, const std::vector<std::string>& components, size_t at,
                  std::string* result, bool* ambiguous) {
  if (at == components.size()) {
    *result = base;
    return true;
  }
  const std::string& component = components[at];
  if (component == "..")
    return resolve_from(join(base, component), components, at + 1, result, ambiguous);
  std::vector<std::string> candidates;
  if (host::find_entries(base.empty() ? "." : base, component, &candidates) &&
      !candidates.empty()) {
    if (candidates.size() > 1) *ambiguous = true;
    for (size_t i = 0; i < candidates.size(); ++i) {
      std::string path;
      if (resolve_from(join(base, candidates[i]), components, at + 1, &path, ambiguous)) {
        *result = path;
        return true;
      }
      if (i == 0) *result = path;
    }
    return false;
  }
  std::string path = join(base, component);
  for (size_t i = at + 1; i < components.size(); ++i) path = join(path, components[i]);
  *result = path;
  return false;
}

// A directory as resolved: its host path, and whether some component had
// twins that differ only in case (then a file that is missing below it may
// exist below a twin).
struct ResolvedDirectory {
  std::string path;
  bool ambiguous = false;
};

// Resolved directories of rooted paths: (root, DOS directory text) -> host
// directory. A path into a download folder then costs one look at the folder
// itself. Only fully resolved directories are kept; one that has gone is
// resolved again. The layer creates no directories, so an entry can only
// turn stale through another program renaming directories during a run.
constexpr size_t kMaxResolved = 16384;

std::unordered_map<std::string, ResolvedDirectory>& resolved_directories() {
  static std::unordered_map<std::string, ResolvedDirectory> cache;
  return cache;
}

}  // namespace

std::string host_path(const std::string& dos_path) {
  const int saved_errno = errno;
  std::string root;  // empty for a path relative to the working directory
  size_t pos = 0;
  if (dos_path.size() >= 2 && dos_path[1] == ':' && is_letter(dos_path[0])) {
    root = drive_root(dos_path[0]);
    pos = 2;
  } else if (!dos_path.empty() && is_separator(dos_path[0])) {
    root = "/";
  }
  const size_t last_separator = dos_path.find_last_of("\\/");
  const size_t name_start =
      last_separator == std::string::npos || last_separator < pos ? pos : last_separator + 1;
  const std::string dir_text = dos_path.substr(pos, name_start - pos);
  const std::string name = dos_path.substr(name_start);

  auto& resolved = resolved_directories();
  const bool cacheable = !root.empty() && !dir_text.empty();
  const std::string key = cacheable ? root + '\0' + dir_text : std::string();
  ResolvedDirectory dir;
  bool have_dir = false;
  std::string match;
  bool name_looked_up = false;
  if (cacheable) {
    auto it = resolved.find(key);
    if (it != resolved.end()) {
      const bool special = name.empty() || name == "." || name == "..";
      if (special || host::find_entry(it->second.path, name, &match)) {
        dir = it->second;
        have_dir = true;
        name_looked_up = !special;
      } else {
        resolved.erase(it);  // the directory has gone
      }
    }
  }
  bool dir_found = true;
  if (!have_dir) {
    dir_found = resolve_from(root, components_of(dir_text), 0, &dir.path, &dir.ambiguous);
    if (cacheable && dir_found) {
      if (resolved.size() >= kMaxResolved) resolved.clear();
      resolved[key] = dir;
    }
  }

  std::string result;
  if (name.empty() || name == "." || name == "..") {
    result = join(dir.path, name);
  } else if (!dir_found) {
    result = join(dir.path, name);
  } else {
    if (!name_looked_up) host::find_entry(dir.path.empty() ? "." : dir.path, name, &match);
    result = join(dir.path, match.empty() ? name : match);
    // A file missing from the directory may lie in a twin of one of its
    // folders that differs only in case.
    if (match.empty() && dir.ambiguous) {
      std::vector<std::string> components = components_of(dir_text);
      components.push_back(name);
      std::string elsewhere;
      bool ambiguous = false;
      if (resolve_from(root, components, 0, &elsewhere, &ambiguous)) result = elsewhere;
    }
  }
  if (result.empty() && !dos_path.empty()) result = ".";
  if (!dos_path.empty() && is_separator(dos_path.back()) && result.back() != '/') result += '/';
  errno = saved_errno;
  return result;
}

bool file_identity_checked(const std::string& dos_path, std::string* identity) {
  return host::resolve(dos_path, identity);
}

std::string file_identity(const std::string& dos_path) {
  return host_path(dos_path);
}

std::string directory_identity(const std::string& dos_dir) {
  std::string path;
  FileStatus status;
  if (!host::resolve(dos_dir.empty() ? "." : dos_dir, &path) || !disk().status(path, &status))
    return std::string();
  if (!status.is_directory) {
    errno = ENOTDIR;
    return std::string();
  }
  return std::to_string(static_cast<unsigned long long>(status.device)) + ":" +
         std::to_string(static_cast<unsigned long long>(status.id));
}

namespace host {

void forget_resolved_directories() {
  resolved_directories().clear();
}

}  // namespace host
}  // namespace platform
