/*
 * Turns a log's name and its ROTATED_LOG setting into a list of paths, newest first.
 * rdl_find_rotated drives the rest: it has the setting read as a folder, a pattern or a file,
 * lists the folder, matches the entries, adds their modification times and has the result ordered.
 * An empty list with true means there is nothing to read; false follows a reported failure, so a
 * caller can tell the two apart. Building the names, matching and ordering touch no disk.
 */
#include "logscan/rotated_logs.h"

#include <algorithm>
#include <cerrno>
#include <map>

#include "common/log.h"
#include "common/text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool same_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (uti_upper(a[i]) != uti_upper(b[i])) return false;
  return true;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Numbers compared by value, however many digits they have.
bool smaller_number(const std::string& a, const std::string& b) {
  // For zeros alone the search gives npos, which min turns into a length of 0. Behind the leading
  // zeros the longer number is the greater, so "9" comes before "10", and "007" equals "7".
  const size_t a_start = std::min(a.find_first_not_of('0'), a.size());
  const size_t b_start = std::min(b.find_first_not_of('0'), b.size());
  const size_t a_length = a.size() - a_start, b_length = b.size() - b_start;
  if (a_length != b_length) return a_length < b_length;
  return a.compare(a_start, a_length, b, b_start, b_length) < 0;
}

// The placeholder is the pattern's last `#` or `*`: one in the log's own
// name is an ordinary character.
size_t placeholder_at(const std::string& pattern) {
  // For `max#1.log.#` this is 10, not 3.
  return pattern.find_last_of("#*");
}

}  // namespace

RotatedNames rdl_rotated_names(const std::string& logfile, const std::string& setting,
                               bool is_folder) {
  RotatedNames names;
  // The first character alone decides, so `0 none` switches the search off too.
  if (!setting.empty() && setting[0] == '0') return names;
  const size_t log_name_at = platform::file_name_start(logfile);
  const std::string log_name = logfile.substr(log_name_at);
  if (setting.empty() || is_separator(setting.back()) || is_folder) {
    // logrotate's names: `max.log.1`, and with dateext `max.log-20261210`.
    if (setting.empty()) {
      // The separator stays at the end, as entry names are appended to the folder directly.
      names.folder = logfile.substr(0, log_name_at);
    } else {
      names.folder = setting;
      if (!is_separator(names.folder.back())) names.folder += '/';
    }
    // The position in this list is what RotatedFile::pattern holds, and it settles ties in
    // rdl_order_rotated.
    names.patterns = {log_name + ".#", log_name + "-*"};
    names.digit_dates = true;
    return names;
  }
  const size_t name_at = platform::file_name_start(setting);
  const std::string name = setting.substr(name_at);
  // Just the name part is searched: a `#` in a folder's name makes no pattern.
  if (name.find_first_of("#*") != std::string::npos) {
    names.folder = setting.substr(0, name_at);
    names.patterns = {name};
    return names;
  }
  names.file = setting;
  return names;
}

bool rdl_match_rotated(const RotatedNames& names, const std::string& name, RotatedFile* file) {
  std::string_view base = name;
  bool compressed = false;
  if (base.size() > 3 && same_without_case(base.substr(base.size() - 3), ".gz")) {
    base.remove_suffix(3);
    compressed = true;
  }
  for (size_t p = 0; p < names.patterns.size(); ++p) {
    const std::string& pattern = names.patterns[p];
    const size_t at = placeholder_at(pattern);
    if (at == std::string::npos) continue;
    const char placeholder = pattern[at];
    const std::string_view prefix = std::string_view(pattern).substr(0, at);
    const std::string_view suffix = std::string_view(pattern).substr(at + 1);
    // The placeholder must stand for at least one character, which also keeps prefix and suffix
    // from overlapping and key[0] below valid. `max.log.gz` is cut to `max.log`, shorter than the
    // prefix `max.log.`, and is passed over.
    if (base.size() <= prefix.size() + suffix.size()) continue;
    if (!same_without_case(base.substr(0, prefix.size()), prefix) ||
        !same_without_case(base.substr(base.size() - suffix.size()), suffix))
      continue;
    const std::string_view key =
        base.substr(prefix.size(), base.size() - prefix.size() - suffix.size());
    bool fits = true;
    if (placeholder == '#') {
      fits = std::all_of(key.begin(), key.end(), is_digit);
    } else if (names.digit_dates) {
      // `2026-12-10` fits, `old` does not. A `*` from the setting skips this test and takes any
      // text.
      fits = is_digit(key[0]) && std::all_of(key.begin(), key.end(), [](char c) {
               return is_digit(c) || c == '-' || c == '_';
             });
    }
    if (!fits) continue;
    file->name = name;
    file->pattern = p;
    file->key = std::string(key);
    file->compressed = compressed;
    file->numbered = placeholder == '#';
    return true;
  }
  return false;
}

void rdl_order_rotated(std::vector<RotatedFile>& files) {
  // A plain file and its .gz stand for one rotation: logrotate removes the
  // plain one only once the compressed one is whole.
  std::map<std::pair<size_t, std::string>, size_t> seen;
  std::vector<RotatedFile> kept;
  for (RotatedFile& file : files) {
    const auto it = seen.find({file.pattern, file.key});
    if (it == seen.end()) {
      // The key is copied here before the file is moved away in the next step; kept.size() is the
      // index it is about to get.
      seen[{file.pattern, file.key}] = kept.size();
      kept.push_back(std::move(file));
    } else if (kept[it->second].compressed && !file.compressed) {
      // Replaced in place, so the indexes in `seen` stay right. A `.gz` that comes after its plain
      // file is dropped, so the order of the listing does not matter.
      kept[it->second] = std::move(file);
    }
  }
  // The patterns by the latest time of their files: the sysop who changed
  // from numbered to dated names (or back) keeps the old ones beside.
  std::map<size_t, int64_t> latest;
  for (const RotatedFile& file : kept) {
    auto it = latest.find(file.pattern);
    if (it == latest.end() || it->second < file.mtime) latest[file.pattern] = file.mtime;
  }
  std::sort(kept.begin(), kept.end(), [&](const RotatedFile& a, const RotatedFile& b) {
    if (a.pattern != b.pattern) {
      const int64_t a_time = latest[a.pattern], b_time = latest[b.pattern];
      if (a_time != b_time) return a_time > b_time;
      // Without this tie-break, patterns of equal time would have their unlike keys compared, and
      // their files would mix.
      return a.pattern < b.pattern;
    }
    // Within one pattern the names tell the age, as logrotate reads them.
    return a.numbered ? smaller_number(a.key, b.key) : a.key > b.key;
  });
  files = std::move(kept);
}

bool rdl_find_rotated(const std::string& logfile, const std::string& setting,
                      std::vector<std::string>* newest_first) {
  newest_first->clear();
  platform::FileStatus status;
  // The disk is asked only for a setting that could name a folder. When that fails, a setting
  // without a separator at its end is taken as a file.
  const bool is_folder = !setting.empty() && setting[0] != '0' &&
                         setting.find_first_of("#*") == std::string::npos &&
                         platform::file_stat(setting, &status) && status.is_directory;
  const RotatedNames names = rdl_rotated_names(logfile, setting, is_folder);
  if (!names.file.empty()) {
    if (platform::file_exists(names.file)) {
      newest_first->push_back(names.file);
      return true;
    }
    // A named file that is not there means no rotated log, not a failure.
    if (platform::last_error() == ENOENT) return true;
    uti_perror(platform::_strerror(names.file));  // it may be there, holding transfers
    return false;
  }
  if (names.patterns.empty()) return true;
  std::vector<std::string> entries;
  if (!platform::list_folder(names.folder, &entries)) {
    // A missing folder from the setting is logged and counts as empty. Without a setting it is the
    // log's own folder, and not being able to list it is a failure.
    if (platform::last_error() == ENOENT && !setting.empty()) {
      uti_log(':', "Folder %s of the rotated logs of %s not found",
              uti_path_shown(names.folder).c_str(), uti_path_shown(logfile).c_str());
      return true;
    }
    uti_perror(platform::_strerror(names.folder.empty() ? "." : names.folder));
    return false;
  }
  std::vector<RotatedFile> files;
  for (const std::string& entry : entries) {
    RotatedFile file;
    if (!rdl_match_rotated(names, entry, &file)) continue;
    platform::FileStatus found;
    // One matched entry that cannot be examined fails the whole search, since leaving it out would
    // lose its transfers unnoticed. The result list is still empty here.
    if (!platform::file_stat(names.folder + entry, &found)) {
      uti_perror(platform::_strerror(names.folder + entry));
      return false;
    }
    if (found.is_directory) continue;
    file.mtime = found.mtime;
    files.push_back(std::move(file));
  }
  rdl_order_rotated(files);
  for (const RotatedFile& file : files) newest_first->push_back(names.folder + file.name);
  return true;
}
