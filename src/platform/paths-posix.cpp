// DOS paths onto a POSIX host: drive letters through TLY_DRIVE_X, both
// separators, and names matched without regard to case as the BBS's own file
// systems did.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "platform/host_fs.h"
#include "platform/platform.h"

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

// Resolved directories of rooted paths: (root, DOS directory text) -> host
// directory. A path into a download folder then costs one look at the folder
// itself. Only fully resolved directories are kept; one that has gone is
// resolved again. The layer creates no directories, so an entry can only
// turn stale through another program renaming directories during a run.
constexpr size_t kMaxResolved = 16384;

std::unordered_map<std::string, std::string>& resolved_directories() {
  static std::unordered_map<std::string, std::string> cache;
  return cache;
}

// Appends the components of `text` to host path `base`, each taken as
// written when it exists, else matched without regard to case. `found`
// turns false at the first component that names nothing; from there on the
// components are kept as written.
std::string resolve_components(std::string base, const std::string& text, bool* found) {
  size_t pos = 0;
  while (pos < text.size()) {
    if (is_separator(text[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < text.size() && !is_separator(text[end])) ++end;
    std::string component = text.substr(pos, end - pos);
    pos = end;
    if (component == ".") continue;
    if (*found && component != "..") {
      std::string match;
      if (host::find_entry(base.empty() ? "." : base, component, &match) && !match.empty()) {
        component = match;
      } else {
        *found = false;
      }
    }
    base = join(base, component);
  }
  return base;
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
  std::string result;
  bool found = true;
  bool done = false;
  if (cacheable) {
    auto it = resolved.find(key);
    if (it != resolved.end()) {
      std::string match;
      if (name.empty() || name == "." || name == "..") {
        result = join(it->second, name);
        done = true;
      } else if (host::find_entry(it->second, name, &match)) {
        result = join(it->second, match.empty() ? name : match);
        done = true;
      } else {
        resolved.erase(it);  // the directory has gone
      }
    }
  }
  if (!done) {
    const std::string dir = resolve_components(root, dir_text, &found);
    if (cacheable && found) {
      if (resolved.size() >= kMaxResolved) resolved.clear();
      resolved[key] = dir;
    }
    result = resolve_components(dir, name, &found);
  }
  if (result.empty() && !dos_path.empty()) result = ".";
  if (!dos_path.empty() && is_separator(dos_path.back()) && result.back() != '/') result += '/';
  errno = saved_errno;
  return result;
}

std::string file_identity(const std::string& dos_path) {
  return host_path(dos_path);
}

namespace host {

void forget_resolved_directories() {
  resolved_directories().clear();
}

}  // namespace host
}  // namespace platform
