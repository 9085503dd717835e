// Cached directory listings for the case-insensitive name lookup. The log
// scan resolves paths into download folders of thousands of files for every
// line, so a folder is read once and its listing kept as long as the
// directory's modification time (with nanoseconds) stays the same; changes
// that this layer makes itself patch the listing instead of dropping it.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/disk.h"
#include "platform/files.h"
#include "platform/host_fs.h"
#include "platform/paths.h"
#include <unordered_map>

namespace platform {
namespace host {
namespace {

// Bound on the cache, far above the number of areas of any BBS.
constexpr size_t kMaxListings = 4096;

struct Listing {
  timespec mtime{};
  // false while an entry made by another program in the same time-stamp tick
  // as the scan could be missing; a miss then reads the directory again.
  bool settled = false;
  // Folded name -> the entries that carry it, in byte order.
  std::unordered_map<std::string, std::vector<std::string>> by_folded_name;
};

// A directory by its identity, so that every spelling of its path (relative,
// absolute, through links) shares one listing.
struct DirectoryId {
  uint64_t device;
  uint64_t inode;
  bool operator==(const DirectoryId& other) const {
    return device == other.device && inode == other.inode;
  }
};

struct DirectoryIdHash {
  size_t operator()(const DirectoryId& id) const {
    return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.inode) * 31u +
                                           static_cast<unsigned long long>(id.device));
  }
};

using ListingCache = std::unordered_map<DirectoryId, Listing, DirectoryIdHash>;

ListingCache& listings() {
  static ListingCache cache;
  return cache;
}

std::string fold_case(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string base_name(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void add_name(Listing& listing, const std::string& name) {
  std::vector<std::string>& names = listing.by_folded_name[fold_case(name)];
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, name);
}

void remove_name(Listing& listing, const std::string& name) {
  auto it = listing.by_folded_name.find(fold_case(name));
  if (it == listing.by_folded_name.end()) return;
  std::vector<std::string>& names = it->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (names.empty()) listing.by_folded_name.erase(it);
}

// A time stamp well behind the present cannot be shared by a later change.
// File systems that keep whole seconds only get a wider margin.
bool is_settled(const timespec& mtime, const timespec& scan_start) {
  const double margin = mtime.tv_nsec == 0 ? 2.0 : 0.1;
  const double age =
      double(scan_start.tv_sec - mtime.tv_sec) + (scan_start.tv_nsec - mtime.tv_nsec) / 1e9;
  return age > margin;
}

bool scan_directory(const std::string& dir, const timespec& mtime, Listing* listing) {
  timespec scan_start{};
  clock_gettime(CLOCK_REALTIME, &scan_start);
  std::vector<std::string> names;
  if (!disk().list(dir, &names)) return false;
  listing->by_folded_name.clear();
  for (const std::string& name : names) add_name(*listing, name);
  listing->mtime = mtime;
  listing->settled = is_settled(mtime, scan_start);
  return true;
}

bool examine_directory(const std::string& dir, DirectoryId* id, timespec* mtime) {
  FileStatus status;
  if (!disk().status(dir, &status) || !status.is_directory) return false;
  *id = DirectoryId{status.device, status.id};
  mtime->tv_sec = static_cast<time_t>(status.mtime);
  mtime->tv_nsec = static_cast<long>(status.mtime_nanos);
  return true;
}

// The entry named `name` when there is one, else the first that matches it
// without regard to case; nullptr when none does.
const std::string* best_match(const Listing& listing, const std::string& name) {
  auto it = listing.by_folded_name.find(fold_case(name));
  if (it == listing.by_folded_name.end()) return nullptr;
  for (const std::string& entry : it->second) {
    if (entry == name) return &entry;
  }
  return &it->second.front();
}

}  // namespace

std::string parent_directory(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

namespace {

int g_lookup_error = 0;

bool failed_lookup() {
  if (errno != ENOENT && errno != ENOTDIR && errno != 0) g_lookup_error = errno;
  return false;
}

// The current listing of `dir` that knows `name` if the directory holds it,
// read again when it is out of date or may miss a new entry; nullptr when
// `dir` is not a directory that can be read (an error other than a missing
// directory is noted for resolve()).
const Listing* listing_for(const std::string& dir, const std::string& name) {
  DirectoryId id{};
  timespec mtime{};
  errno = 0;
  if (!examine_directory(dir, &id, &mtime)) {
    failed_lookup();
    return nullptr;
  }
  ListingCache& cache = listings();
  auto it = cache.find(id);
  if (it != cache.end() && same_time(it->second.mtime, mtime) &&
      (it->second.settled || best_match(it->second, name) != nullptr)) {
    return &it->second;
  }
  Listing listing;
  if (!scan_directory(dir, mtime, &listing)) {
    failed_lookup();
    return nullptr;
  }
  if (cache.size() >= kMaxListings) cache.clear();
  return &(cache[id] = std::move(listing));
}

}  // namespace

void note_lookup_error(int err) {
  g_lookup_error = err;
}

bool resolve(const std::string& dos_path, std::string* host_path) {
  g_lookup_error = 0;
  *host_path = platform::host_path(dos_path);
  if (g_lookup_error == 0) return true;
  errno = g_lookup_error;
  return false;
}

bool find_entry(const std::string& dir, const std::string& name, std::string* match) {
  match->clear();
  const Listing* listing = listing_for(dir, name);
  if (listing == nullptr) return false;
  if (const std::string* found = best_match(*listing, name)) *match = *found;
  return true;
}

bool find_entries(const std::string& dir, const std::string& name,
                  std::vector<std::string>* matches) {
  matches->clear();
  const Listing* listing = listing_for(dir, name);
  if (listing == nullptr) return false;
  auto it = listing->by_folded_name.find(fold_case(name));
  if (it == listing->by_folded_name.end()) return true;
  for (const std::string& entry : it->second) {
    if (entry == name)
      matches->insert(matches->begin(), entry);
    else
      matches->push_back(entry);
  }
  return true;
}

bool list_directory(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  DirectoryId id{};
  timespec mtime{};
  if (!examine_directory(dir, &id, &mtime)) return false;
  ListingCache& cache = listings();
  auto it = cache.find(id);
  // Only a settled listing is known to be whole.
  if (it == cache.end() || !same_time(it->second.mtime, mtime) || !it->second.settled) {
    Listing listing;
    if (!scan_directory(dir, mtime, &listing)) return false;
    if (cache.size() >= kMaxListings) cache.clear();
    it = cache.insert_or_assign(id, std::move(listing)).first;
  }
  for (const auto& folded : it->second.by_folded_name)
    names->insert(names->end(), folded.second.begin(), folded.second.end());
  return true;
}

namespace {

void prepare_change_of(const std::string& dir) {
  DirectoryId id{};
  timespec mtime{};
  ListingCache& cache = listings();
  if (examine_directory(dir, &id, &mtime)) {
    auto it = cache.find(id);
    // A listing that is out of date already cannot be patched.
    if (it != cache.end() && !same_time(it->second.mtime, mtime)) cache.erase(it);
  }
}

}  // namespace

void prepare_change(const std::string& host_path) {
  const int saved_errno = errno;
  prepare_change_of(parent_directory(host_path));
  errno = saved_errno;
}

namespace {

// After a change by this layer: the listing (when still kept) follows it,
// takes the directory's new time stamp and is trusted from now on. A change
// by another program between prepare_change() and this point would be
// missed; the window is a few system calls wide.
void patch_listing(const std::string& host_path, bool created) {
  const int saved_errno = errno;
  DirectoryId id{};
  timespec mtime{};
  ListingCache& cache = listings();
  if (examine_directory(parent_directory(host_path), &id, &mtime)) {
    auto it = cache.find(id);
    if (it != cache.end()) {
      if (created) {
        add_name(it->second, base_name(host_path));
      } else {
        remove_name(it->second, base_name(host_path));
      }
      it->second.mtime = mtime;
      it->second.settled = true;
    }
  }
  errno = saved_errno;
}

}  // namespace

void note_created(const std::string& host_path) {
  patch_listing(host_path, true);
}

void note_removed(const std::string& host_path) {
  patch_listing(host_path, false);
}

void prepare_renames(const std::vector<std::pair<std::string, std::string>>& moves) {
  const int saved_errno = errno;
  std::set<std::string> dirs;
  for (const auto& move : moves) dirs.insert(parent_directory(move.second));
  for (const std::string& dir : dirs) prepare_change_of(dir);
  errno = saved_errno;
}

void note_renames(const std::vector<std::pair<std::string, std::string>>& moves,
                  const std::vector<int>& errors) {
  const int saved_errno = errno;
  // Each folder's changes, in the renames' order: (name, made).
  std::map<std::string, std::vector<std::pair<std::string, bool>>> changes;
  for (size_t at = 0; at < moves.size(); ++at) {
    if (errors[at] != 0) continue;
    changes[parent_directory(moves[at].first)].emplace_back(base_name(moves[at].first), false);
    changes[parent_directory(moves[at].second)].emplace_back(base_name(moves[at].second), true);
  }
  ListingCache& cache = listings();
  for (const auto& folder : changes) {
    DirectoryId id{};
    timespec mtime{};
    if (!examine_directory(folder.first, &id, &mtime)) continue;
    auto it = cache.find(id);
    if (it == cache.end()) continue;
    for (const auto& change : folder.second) {
      if (change.second) {
        add_name(it->second, change.first);
      } else {
        remove_name(it->second, change.first);
      }
    }
    it->second.mtime = mtime;
    it->second.settled = true;
  }
  errno = saved_errno;
}

void forget_all_directories() {
  listings().clear();
  forget_resolved_directories();
}

}  // namespace host
}  // namespace platform
