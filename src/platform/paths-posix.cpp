// DOS paths onto a POSIX host: drive letters through TLY_DRIVE_X, both
// separators, and names matched without regard to case as the BBS's own file
// systems did. Directory listings are cached, since the log scan resolves
// paths into download folders of thousands of files for every line.
#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "platform/host_fs.h"
#include "platform/platform.h"

namespace platform {
namespace {

// A listing older than this (seconds between its directory's last change and
// the scan) is trusted for misses as well; a younger one may have missed an
// entry made within the same time-stamp tick, so a miss scans again.
constexpr time_t kSettledSeconds = 2;
// Bound on the cache, far above the number of areas of any BBS.
constexpr size_t kMaxListings = 4096;

struct Listing {
  timespec mtime{};
  bool settled = false;
  // Folded name -> the entry that carries it (the first in byte order when
  // several differ only by case).
  std::unordered_map<std::string, std::string> by_folded_name;
};

std::unordered_map<std::string, Listing>& listings() {
  static std::unordered_map<std::string, Listing> cache;
  return cache;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

std::string fold_case(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool scan_directory(const std::string& dir, Listing* listing) {
  DIR* handle = opendir(dir.c_str());
  if (handle == nullptr) return false;
  listing->by_folded_name.clear();
  while (dirent* entry = readdir(handle)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    auto inserted = listing->by_folded_name.emplace(fold_case(name), name);
    if (!inserted.second && name < inserted.first->second) inserted.first->second = name;
  }
  closedir(handle);
  return true;
}

const std::string* find_in(const Listing& listing, const std::string& folded) {
  auto it = listing.by_folded_name.find(folded);
  return it == listing.by_folded_name.end() ? nullptr : &it->second;
}

// The entry of `dir` whose name equals `component` without regard to ASCII
// case, or an empty text when there is none.
std::string match_in_directory(const std::string& dir, const std::string& component) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  auto& cache = listings();
  auto it = cache.find(dir);
  bool fresh = it != cache.end() && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
               it->second.mtime.tv_nsec == st.st_mtim.tv_nsec;
  const std::string folded = fold_case(component);
  if (fresh) {
    if (const std::string* name = find_in(it->second, folded)) return *name;
    if (it->second.settled) return {};
  }
  Listing listing;
  listing.mtime = st.st_mtim;
  listing.settled = ::time(nullptr) - st.st_mtim.tv_sec >= kSettledSeconds;
  if (!scan_directory(dir, &listing)) return {};
  if (cache.size() >= kMaxListings) cache.clear();
  Listing& stored = cache[dir] = std::move(listing);
  const std::string* name = find_in(stored, folded);
  return name ? *name : std::string();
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

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string host_path(const std::string& dos_path) {
  const int saved_errno = errno;
  std::string result;
  size_t pos = 0;
  if (dos_path.size() >= 2 && dos_path[1] == ':' && is_letter(dos_path[0])) {
    result = drive_root(dos_path[0]);
    pos = 2;
  } else if (!dos_path.empty() && is_separator(dos_path[0])) {
    result = "/";
  }
  bool resolving = true;  // false once a component names nothing that exists
  while (pos < dos_path.size()) {
    if (is_separator(dos_path[pos])) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < dos_path.size() && !is_separator(dos_path[end])) ++end;
    std::string component = dos_path.substr(pos, end - pos);
    pos = end;
    if (component == ".") continue;  // one spelling per directory keeps the cache keys unique
    if (resolving && component != "..") {
      struct stat st;
      if (stat(join(result, component).c_str(), &st) != 0) {
        std::string match = match_in_directory(result.empty() ? "." : result, component);
        if (match.empty()) {
          resolving = false;
        } else {
          component = match;
        }
      }
    }
    result = join(result, component);
  }
  if (result.empty() && !dos_path.empty()) result = ".";
  if (!dos_path.empty() && is_separator(dos_path.back()) && !result.empty() &&
      result.back() != '/') {
    result += '/';
  }
  errno = saved_errno;
  return result;
}

namespace host {

std::string parent_directory(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

void forget_directory_of(const std::string& host_path) {
  listings().erase(parent_directory(host_path));
}

void forget_all_directories() {
  listings().clear();
}

}  // namespace host
}  // namespace platform
