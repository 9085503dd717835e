#include "logscan/catalogue_pass.h"

#include <cerrno>
#include <cstdint>
#include <unordered_set>

#include "catalogue/entry.h"
#include "common/dry_run.h"
#include "common/log.h"
#include "common/text.h"
#include "config/config.h"
#include "platform/platform.h"

namespace {

std::string_view entry_name_as_written(std::string_view line) {
  if (line.empty() || line[0] == ' ' || line[0] == '-') return std::string_view();
  return line.substr(0, line.find(' '));
}

void entry_name_into(std::string_view line, std::string& name) {
  name.assign(entry_name_as_written(line));
  uti_strupr(name);
}

// The hash of a name as upper-cased, taken without upper-casing a copy:
// most lines of a catalogue name no file that a transfer asks for, and this
// passes them over.
uint64_t upper_case_hash(std::string_view name) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : name)
    hash = (hash ^ static_cast<unsigned char>(uti_upper(c))) * 0x100000001b3ULL;
  return hash;
}

}  // namespace

std::string rdl_entry_name(std::string_view line) {
  std::string name;
  entry_name_into(line, name);
  return name;
}

bool rdl_read_catalogue(const std::string& path, const platform::TextSet& names,
                        CatalogueImage& image) {
  image = CatalogueImage();
  platform::FileStatus status;
  if (platform::file_stat(path, &status) && status.is_directory) {
    platform::set_last_error(EISDIR);
    return false;
  }
  // A catalogue that an earlier log of a dry run counted into is read as
  // that run left it.
  TextSource file;
  if (!file.open(path)) return false;
  if (status.size > 0) image.text.reserve(static_cast<size_t>(status.size) + 4096);
  std::unordered_set<uint64_t> wanted;
  for (const std::string& name : names) wanted.insert(upper_case_hash(name));
  std::string_view line;
  std::string name;
  uint32_t number = 0;
  while (file.read_line_view(&line)) {
    ++number;
    const size_t start = image.text.size();
    image.text.append(line.data(), line.size());
    image.text += "\r\n";
    if (wanted.count(upper_case_hash(entry_name_as_written(line))) == 0) continue;
    entry_name_into(line, name);
    if (names.count(name) == 0) continue;
    image.lines_of_name[name].push_back(static_cast<uint32_t>(image.lines.size()));
    image.lines.push_back({start, line.size(), number});
  }
  // A catalogue read in part would be written back without its other lines.
  if (!file.ok()) {
    platform::set_last_error(file.error());
    image = CatalogueImage();
    return false;
  }
  return true;
}

std::string_view CatalogueState::line(uint32_t at) const {
  return is_changed[at] ? std::string_view(changed[at]) : image->line(at);
}

void rdl_start_catalogue(CatalogueState& state, const CatalogueImage& image) {
  state.image = &image;
  state.changed.assign(image.lines.size(), std::string());
  state.is_changed.assign(image.lines.size(), false);
  state.latest_pass_changes.clear();
}

int rdl_count_pass(CatalogueState& state, const dl_found_rec& record, bool ticed,
                   std::vector<HeldMessage>& messages) {
  const std::string download_name = record.path.substr(platform::file_name_start(record.path));
  const bool debug = tly_debug() != 0;
  const std::string filesnew =
      debug ? tly_catalogue_sibling(record.filesbbs, tly_filesnew()) : std::string();
  if (debug) {
    messages.push_back({':', uti_sprintf("Processing file %s", record.filesbbs.c_str())});
    messages.push_back({':', uti_sprintf("Writing new file %s", filesnew.c_str())});
  }

  state.latest_pass_changes.clear();
  int found = 0;
  // Entry names are compared in upper case with the download name, which is
  // upper case already, as the whole log line was.
  auto named = state.image->lines_of_name.find(download_name);
  if (named != state.image->lines_of_name.end()) {
    // The parts of an entry, kept from pass to pass for their room: a log
    // scan makes a pass for every transfer.
    static std::string name, option, counter, rest;
    for (uint32_t at : named->second) {
      std::string before(state.line(at));
      uti_split_line(before, name, option, counter, rest);
      messages.push_back({':', std::string(), true});
      uti_update_counter(counter, 1);
      ++found;
      // "TICed    %s%s <%s>" or "Download %s%s <%s>", put together by hand:
      // a log scan writes one for every transfer.
      std::string text = ticed ? "TICed    " : "Download ";
      text.reserve(text.size() + counter.size() + download_name.size() + record.area.size() + 3);
      text += counter;
      text += download_name;
      text += " <";
      text += record.area;
      text += '>';
      messages.push_back({':', std::move(text)});
      uti_compose_entry_into(state.changed[at], name, option, counter, rest);
      state.is_changed[at] = true;
      state.latest_pass_changes.emplace_back(at, std::move(before));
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

namespace {

// The catalogue's text with the indexed lines that `replaced` holds (a view
// without data for a line kept) standing in for them, given piece by piece
// to `write`.
bool write_text_with(const CatalogueImage& image, const std::vector<std::string_view>& replaced,
                     const TextSink& write) {
  const std::string_view text(image.text);
  size_t copied = 0;
  for (uint32_t at = 0; at < image.lines.size(); ++at) {
    if (replaced[at].data() == nullptr) continue;
    if (!write(text.substr(copied, image.lines[at].start - copied)) || !write(replaced[at]))
      return false;
    copied = image.lines[at].start + image.lines[at].length;
  }
  return write(text.substr(copied));
}

std::vector<std::string_view> changed_lines(const CatalogueState& state) {
  std::vector<std::string_view> lines(state.changed.size());
  for (size_t at = 0; at < lines.size(); ++at) {
    if (state.is_changed[at]) lines[at] = state.changed[at];  // a string's data is never null
  }
  return lines;
}

std::string gathered(const std::function<bool(const TextSink&)>& write_all) {
  std::string text;
  write_all([&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

}  // namespace

bool rdl_write_catalogue(const CatalogueState& state, const TextSink& write) {
  return write_text_with(*state.image, changed_lines(state), write);
}

bool rdl_write_backup(const CatalogueState& state, const TextSink& write) {
  std::vector<std::string_view> lines = changed_lines(state);
  for (const auto& change : state.latest_pass_changes) lines[change.first] = change.second;
  return write_text_with(*state.image, lines, write);
}

std::string rdl_catalogue_text(const CatalogueState& state) {
  return gathered([&state](const TextSink& write) { return rdl_write_catalogue(state, write); });
}

std::string rdl_backup_text(const CatalogueState& state) {
  return gathered([&state](const TextSink& write) { return rdl_write_backup(state, write); });
}
