// The lookup of a file's area by the directory that holds it, with the file
// index as fallback.
//
// The area list is built once at start-up, but the log scan asks for tens of
// thousands of files; so the directory of every area is worked out once per
// list, in a map from directory to the first area in list order that has it.
// The answers, messages and cursor position are those of a walk of the list
// from its head.
#include <cerrno>
#include <unordered_map>

#include "areas/area_list.h"
#include "common/log.h"
#include "common/text.h"
#include "config/config.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace {

struct DirectoryIndex {
  bool valid = false;
  const area_rec* data = nullptr;  // the list storage the index was built for
  size_t size = 0;
  std::vector<std::string> paths;  // each area's path when the index was built
  std::unordered_map<std::string, size_t> first_area;
  // The same by the host's identity of each area's directory, worked out
  // when a file's directory is first spelt otherwise than every area's.
  bool identities_known = false;
  bool identities_complete = true;  // false when an area's folder could not be examined
  std::unordered_map<std::string, size_t> first_area_by_identity;
  std::unordered_map<std::string, std::string> identity_of_directory;
};

DirectoryIndex directory_index;

std::string drive_and_dir(const std::string& path) {
  return path.substr(0, platform::file_name_start(path));
}

void rebuild_index() {
  DirectoryIndex& index = directory_index;
  index.first_area.clear();
  index.paths.clear();
  for (size_t i = 0; i < area_list.elems.size(); ++i) {
    const std::string& path = area_list.elems[i].path;
    index.paths.push_back(path);
    index.first_area.emplace(drive_and_dir(path), i);  // an earlier area keeps its place
  }
  index.data = area_list.elems.data();
  index.size = area_list.elems.size();
  index.valid = true;
  index.identities_known = false;
  index.identities_complete = true;
  index.first_area_by_identity.clear();
  index.identity_of_directory.clear();
}

bool is_absence(int err) {
  return err == ENOENT || err == ENOTDIR;
}

// The host's identity of a directory, asked once per spelling; empty when
// there is none, and `*failed` set when the directory could not be examined.
std::string identity_of(const std::string& dir, bool* failed) {
  auto& known = directory_index.identity_of_directory;
  auto it = known.find(dir);
  if (it != known.end()) return it->second;
  std::string identity = platform::directory_identity(dir);
  if (!identity.empty()) {
    known.emplace(dir, identity);  // one made later is asked again
  } else if (!is_absence(platform::last_error())) {
    *failed = true;
  }
  return identity;
}

// A file's directory spelt otherwise than its area's (relative against
// absolute, doubled separators, another case of a folder that the host
// tells apart): the area whose directory is the same directory on the host.
// `*failed` is set when a folder could not be examined, so that the answer
// "no area" cannot be trusted (reported).
size_t find_area_on_host(const std::string& dir, size_t not_found, bool* failed) {
  DirectoryIndex& index = directory_index;
  if (!index.identities_known) {
    for (size_t i = 0; i < area_list.elems.size(); ++i) {
      const std::string area_dir = drive_and_dir(area_list.elems[i].path);
      bool area_failed = false;
      const std::string identity = identity_of(area_dir, &area_failed);
      if (!identity.empty()) index.first_area_by_identity.emplace(identity, i);
      if (area_failed) {
        uti_perror(platform::_strerror(area_dir));
        index.identities_complete = false;
      }
    }
    index.identities_known = true;
  }
  bool dir_failed = false;
  const std::string identity = identity_of(dir, &dir_failed);
  if (dir_failed) uti_perror(platform::_strerror(dir));
  auto it = index.first_area_by_identity.find(identity);
  if (!identity.empty() && it != index.first_area_by_identity.end()) return it->second;
  if (dir_failed || !index.identities_complete) *failed = true;
  return not_found;
}

bool index_is_current() {
  const DirectoryIndex& index = directory_index;
  return index.valid && index.data == area_list.elems.data() &&
         index.size == area_list.elems.size();
}

size_t look_up(const std::string& dir) {
  auto it = directory_index.first_area.find(dir);
  return it == directory_index.first_area.end() ? area_list.elems.size() : it->second;
}

bool paths_unchanged() {
  for (size_t i = 0; i < area_list.elems.size(); ++i)
    if (area_list.elems[i].path != directory_index.paths[i]) return false;
  return true;
}

// The position of the first area whose directory is `dir`, or the list's
// size when none has it (`*failed` set when that is not sure).
size_t find_area(const std::string& dir, bool* failed) {
  if (!index_is_current()) rebuild_index();
  size_t at = look_up(dir);
  // A list changed in place without notice is caught by the checks below: the
  // found area must still have its path, and a miss (rare: the index search or
  // nothing follows) is confirmed against every path.
  bool stale = at < area_list.elems.size() ? area_list.elems[at].path != directory_index.paths[at]
                                           : !paths_unchanged();
  if (stale) {
    rebuild_index();
    at = look_up(dir);
  }
  if (at == area_list.elems.size() && !dir.empty()) at = find_area_on_host(dir, at, failed);
  return at;
}

}  // namespace

void tly_area_list_changed() {
  directory_index.valid = false;
}

int tly_get_filesbbs(const std::string& path, std::string& filesbbs, std::string& area,
                     std::string& areapath, bool* by_folder) {
  if (by_folder != nullptr) *by_folder = false;
  const size_t name_start = platform::file_name_start(path);
  std::string dir = path.substr(0, name_start);
  uti_strupr(dir);

  bool failed = false;
  size_t at = find_area(dir, &failed);
  if (at < area_list.elems.size()) {
    const area_rec& entry = area_list.elems[at];
    filesbbs = tly_area_catalogue(entry);
    areapath = entry.path;
    if (tly_debug()) uti_log(':', "AREA %s - PATH : %s", entry.name.c_str(), filesbbs.c_str());
    area = entry.name;
    area_list.akt = at + 1;  // a walk stops behind the matching area
    if (by_folder != nullptr) *by_folder = true;
    return 1;
  }
  area_list.akt = area_list.elems.size();
  if (failed) return -1;

  if (tly_seek_maxfiles() == 0) return 0;
  uti_log(':', "Path '%s' is not a Filearea-Path", dir.c_str());
  uti_log(':', "Searching with Index '%s'", uti_path_shown(tly_maxfiles()).c_str());
  std::string look_up_name = path.substr(name_start);
  uti_strupr(look_up_name);
  return tly_search_maxfiles_v2(look_up_name, filesbbs, area, areapath);
}
