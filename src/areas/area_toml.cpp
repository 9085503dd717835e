// The areas of the Maximus revival (MAX_VERSION 4).
//
// The revival has no compiled area file: the BBS reads
// config/areas/file/areas.toml under its system directory, the sys_path of its
// config/maximus.toml, and builds its area list from it in this order:
//  - each [[division]] in file order, followed by the areas whose `division`
//    is its key (compared without regard to case), named key.name;
//  - then every area without a division.
// An area whose division matches no division's key is no area. Relative
// paths are joined to sys_path, absolute ones stay; the catalogue is
// `filelist`, or files.bbs in the download folder when that is empty. A value
// of another kind than the BBS expects counts as no value, as it does for the
// BBS.
#include "areas/area_list.h"
#include "areas/area_record.h"
#include "common/log.h"
#include "config/config.h"
#include "platform/errors.h"
#include "toml/toml_subset.h"

namespace {

constexpr const char* kAreasToml = "config/areas/file/areas.toml";
constexpr const char* kCatalogue = "files.bbs";

bool is_absolute(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  char c = path[0];
  return path.size() > 1 && path[1] == ':' && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
}

// `path` as the BBS joins it to the system directory.
std::string join(const std::string& sys_path, const std::string& path) {
  if (is_absolute(path)) return path;
  if (path.empty()) return sys_path;
  return sys_path.back() == '/' ? sys_path + path : sys_path + "/" + path;
}

// The area list takes folders with their separator: file names are appended.
std::string as_folder(std::string path) {
  if (path.back() != '/' && path.back() != '\\') path += '/';
  return path;
}

bool same_key(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Reads one of the revival's TOML files; false, reported, when it cannot be
// read or the BBS's loader would refuse it.
bool read_toml(const std::string& path, TomlTable& root) {
  uti_log('+', "Reading Maximus TOML-File %s", uti_path_shown(path).c_str());
  std::string text;
  if (!tly_read_binary_file(path, text)) {
    uti_perror(platform::_strerror(path));
    return false;
  }
  TomlError error;
  if (!toml_parse(text, root, error)) {
    uti_log('-', "File %s, line %d, column %d: %s", uti_path_shown(path).c_str(), error.line,
            error.column, error.message.c_str());
    return false;
  }
  return true;
}

const std::vector<TomlTable>* tables_of(const TomlTable& root, const std::string& key) {
  const TomlValue* value = toml_find(root, key);
  return value != nullptr && value->kind == TomlKind::kTableArray ? &value->tables : nullptr;
}

// Appends an area, named key.name inside a division; 1 when it is one. An
// area without a download folder is none (its catalogue would be the
// system directory's).
int append_area(const TomlTable& area, const std::string& sys_path, const std::string& key) {
  std::string download = toml_string_of(area, "download");
  if (download.empty()) return 0;
  std::string name = toml_string_of(area, "name");
  if (!key.empty()) name = key + "." + name;
  std::string folder = as_folder(join(sys_path, download));
  std::string filelist = toml_string_of(area, "filelist");
  tly_append_area(folder, filelist.empty() ? folder + kCatalogue : join(sys_path, filelist), name);
  return 1;
}

}  // namespace

int tly_read_area_toml(const std::string& maximus_toml) {
  TomlTable system;
  if (!read_toml(maximus_toml, system)) return -1;
  const std::string sys_path = toml_string_of(system, "sys_path");
  if (sys_path.empty()) {
    uti_log('-', "File %s names no sys_path", uti_path_shown(maximus_toml).c_str());
    return -1;
  }
  TomlTable file_areas;
  if (!read_toml(join(sys_path, kAreasToml), file_areas)) return -1;

  int count = 0;
  const std::vector<TomlTable>* areas = tables_of(file_areas, "area");
  const std::vector<TomlTable>* divisions = tables_of(file_areas, "division");
  if (areas != nullptr && divisions != nullptr) {
    for (const TomlTable& division : *divisions) {
      const std::string key = toml_string_of(division, "key");
      if (tly_debug()) {
        uti_log(':', "*** Filedivision : %s (%s)", key.c_str(),
                toml_string_of(division, "description").c_str());
      }
      for (const TomlTable& area : *areas)
        if (same_key(toml_string_of(area, "division"), key))
          count += append_area(area, sys_path, key);
      if (tly_debug()) uti_log(':', "*** End of filedivision");
    }
  }
  if (areas != nullptr) {
    for (const TomlTable& area : *areas)
      if (toml_string_of(area, "division").empty()) count += append_area(area, sys_path, "");
  }
  return tly_finish_area_read(count);
}
