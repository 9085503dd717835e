#include "logscan/catalogue_pass.h"

#include <cerrno>

#include "common/log.h"
#include "common/text.h"
#include "config/config.h"
#include "logscan/entry.h"
#include "platform/platform.h"

namespace {

std::string upper_name(const std::string& line) {
  std::string name, option, counter, rest;
  uti_split_line(line, name, option, counter, rest);
  uti_strupr(name);
  return name;
}

std::string join_lines(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

bool rdl_read_catalogue(const std::string& path, CatalogueImage& image) {
  image = CatalogueImage();
  platform::FileStatus status;
  if (platform::file_stat(path, &status) && status.is_directory) {
    platform::set_last_error(EISDIR);
    return false;
  }
  platform::TextReader file;
  if (!file.open(path)) return false;
  std::string line;
  while (file.read_line(line)) {
    image.lines_by_name[upper_name(line)].push_back(static_cast<uint32_t>(image.lines.size()));
    image.lines.push_back(line);
  }
  return true;
}

void rdl_start_catalogue(CatalogueState& state, const CatalogueImage& image) {
  state.image = &image;
  state.lines = image.lines;
  state.latest_pass_changes.clear();
}

int rdl_count_pass(CatalogueState& state, const dl_found_rec& record, bool ticed,
                   std::vector<HeldMessage>& messages) {
  const platform::SplitPath parts = platform::_splitpath(record.path);
  const std::string download_name = parts.fname + parts.ext;
  const bool debug = tly_debug() != 0;
  const std::string filesnew = tly_catalogue_sibling(record.filesbbs, tly_filesnew());
  if (debug) {
    messages.push_back({':', uti_sprintf("Processing file %s", record.filesbbs.c_str())});
    messages.push_back({':', uti_sprintf("Writing new file %s", filesnew.c_str())});
  }

  state.latest_pass_changes.clear();
  int found = 0;
  // Entry names are compared in upper case with the download name, which is
  // upper case already, as the whole log line was.
  auto entries = state.image->lines_by_name.find(download_name);
  if (entries != state.image->lines_by_name.end()) {
    for (uint32_t at : entries->second) {
      std::string& line = state.lines[at];
      std::string name, option, counter, rest;
      uti_split_line(line, name, option, counter, rest);
      messages.push_back({':', std::string(), true});
      uti_update_counter(counter, 1);
      ++found;
      messages.push_back(
          {':', uti_sprintf(ticed ? "TICed    %s%s <%s>" : "Download %s%s <%s>", counter.c_str(),
                            download_name.c_str(), record.area.c_str())});
      state.latest_pass_changes.emplace_back(at, line);
      line = uti_compose_entry(name, option, counter, rest);
    }
  }
  if (found == 0)
    messages.push_back({'-', uti_sprintf("File %s not found", download_name.c_str())});
  if (debug) {
    messages.push_back({':', uti_sprintf("%s -> %s", filesnew.c_str(), record.filesbbs.c_str())});
    messages.push_back({':', uti_sprintf("Delete %s", filesnew.c_str())});
  }
  return found;
}

std::string rdl_catalogue_text(const CatalogueState& state) {
  return join_lines(state.lines);
}

std::string rdl_backup_text(const CatalogueState& state) {
  std::vector<std::string> before = state.lines;
  for (const auto& change : state.latest_pass_changes) before[change.first] = change.second;
  return join_lines(before);
}
