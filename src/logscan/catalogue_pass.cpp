#include "logscan/catalogue_pass.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "catalogue/entry.h"
#include "common/dry_run.h"
#include "common/log.h"
#include "common/text.h"
#include "config/config.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

std::string_view entry_name_as_written(std::string_view line) {
  if (line.empty() || line[0] == ' ' || line[0] == '-') return std::string_view();
  return line.substr(0, line.find(' '));
}

void entry_name_into(std::string_view line, std::string& name) {
  name.assign(entry_name_as_written(line));
  uti_strupr(name);
}

// A filter of the entry names that transfers ask for: most lines of a
// catalogue name no such file, and it passes them over without an
// upper-cased copy of their names. A name sets one bit chosen by its
// length and its first and last eight bytes with the case bit of each byte
// cleared (upper-casing changes no other bit), so that the same name in
// any case sets the same bit; a line whose bit is set is looked up whole.
class NameFilter {
 public:
  explicit NameFilter(const WantedNames& names) {
    for (const std::string& name : names.names()) {
      const size_t bit = bit_of(name);
      bits_[bit / 64] |= uint64_t{1} << (bit % 64);
    }
  }
  bool may_hold(std::string_view name) const {
    const size_t bit = bit_of(name);
    return (bits_[bit / 64] >> (bit % 64)) & 1;
  }

 private:
  static constexpr size_t kBits = 4096;
  static uint64_t eight_bytes(const char* bytes, size_t count) {
    uint64_t value = 0;
    if (count == 8) {
      std::memcpy(&value, bytes, 8);
    } else {
      for (size_t at = 0; at < count; ++at)
        value |= uint64_t{static_cast<unsigned char>(bytes[at])} << (8 * at);
    }
    return value & 0xDFDFDFDFDFDFDFDFULL;
  }
  static size_t bit_of(std::string_view name) {
    const size_t count = std::min<size_t>(name.size(), 8);
    const uint64_t head = eight_bytes(name.data(), count);
    const uint64_t tail = eight_bytes(name.data() + name.size() - count, count);
    const uint64_t mixed =
        (head * 0x9E3779B97F4A7C15ULL) ^ ((tail + name.size()) * 0xC2B2AE3D27D4EB4FULL);
    return static_cast<size_t>(mixed >> 52);  // the top 12 bits: 0 .. kBits - 1
  }
  uint64_t bits_[kBits / 64] = {};
};

}  // namespace

void WantedNames::settle() {
  if (settled_) return;
  settled_ = true;
  std::sort(names_.begin(), names_.end());
  names_.erase(std::unique(names_.begin(), names_.end()), names_.end());
}

size_t WantedNames::find(std::string_view name) const {
  auto at = std::lower_bound(names_.begin(), names_.end(), name,
                             [](const std::string& a, std::string_view b) { return a < b; });
  return at != names_.end() && *at == name ? static_cast<size_t>(at - names_.begin())
                                           : std::string::npos;
}

uint64_t CatalogueImage::name_key(std::string_view name) {
  uint64_t key = 0;
  for (size_t at = 0; at < 8; ++at)
    key = key << 8 | (at < name.size() ? static_cast<unsigned char>(name[at]) : 0u);
  return key;
}

std::pair<const uint32_t*, const uint32_t*> CatalogueImage::lines_named(
    std::string_view name) const {
  const uint64_t key = name_key(name);
  auto at = std::lower_bound(names.begin(), names.end(), name,
                             [key](const NamedLines& a, std::string_view b) {
                               return a.key != key ? a.key < key : a.name < b;
                             });
  if (at == names.end() || at->name != name) return {nullptr, nullptr};
  const uint32_t* first = line_order.data() + at->first;
  return {first, first + at->count};
}

std::string rdl_entry_name(std::string_view line) {
  std::string name;
  entry_name_into(line, name);
  return name;
}

namespace {

constexpr char kEndOfFileMark = 26;

// The end of a catalogue's text as it is written: a last line without line
// end gets one, less an end-of-file mark that closes it.
void end_last_line(std::string& text, std::string_view line_end) {
  const size_t last_line_feed = text.rfind('\n');
  const size_t tail = last_line_feed == std::string::npos ? 0 : last_line_feed + 1;
  if (tail == text.size()) return;
  if (text.back() == kEndOfFileMark) text.pop_back();
  if (tail < text.size()) text += line_end;
}

// The lines of `text` (which ends with a line end) each followed by
// `line_end` instead of its CR LF or lone LF.
std::string with_line_ends(const std::string& text, std::string_view line_end) {
  std::string written;
  written.reserve(text.size() + text.size() / 16);
  size_t start = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    const size_t end = at > start && text[at - 1] == '\r' ? at - 1 : at;
    written.append(text, start, end - start);
    written += line_end;
    start = at + 1;
  }
  return written;
}

// Indexes the lines of `image.text` (each ending with image.line_end) whose
// entry names are in `names`. False, with nothing indexed, at a line that
// ends otherwise.
bool index_lines(const WantedNames& names, CatalogueImage& image) {
  const bool crlf = image.line_end.size() == 2;
  const NameFilter wanted(names);
  const std::string_view text(image.text);
  const char* const bytes = text.data();
  std::string name;
  std::vector<uint32_t> name_of_line;  // positions in names, by indexed line
  uint32_t number = 0;
  for (size_t start = 0; start < text.size();) {
    const size_t line_feed = static_cast<size_t>(
        static_cast<const char*>(std::memchr(bytes + start, '\n', text.size() - start)) - bytes);
    const bool ends_crlf = line_feed > start && bytes[line_feed - 1] == '\r';
    if (ends_crlf != crlf) {
      image.lines.clear();
      return false;
    }
    const std::string_view line = text.substr(start, line_feed - (crlf ? 1 : 0) - start);
    const size_t line_start = start;
    start = line_feed + 1;
    ++number;
    if (!wanted.may_hold(entry_name_as_written(line))) continue;
    entry_name_into(line, name);
    const size_t at = names.find(name);
    if (at == std::string::npos) continue;
    name_of_line.push_back(static_cast<uint32_t>(at));
    image.lines.push_back({line_start, line.size(), number});
  }
  // The lines gathered by name, in the names' order, each name's in the
  // catalogue's.
  std::vector<uint32_t> count(names.names().size(), 0);
  for (uint32_t at : name_of_line) ++count[at];
  std::vector<uint32_t> next(count.size(), 0);
  uint32_t first = 0;
  for (size_t at = 0; at < count.size(); ++at) {
    if (count[at] == 0) continue;
    const std::string& name = names.names()[at];
    image.names.push_back({CatalogueImage::name_key(name), name, first, count[at]});
    next[at] = first;
    first += count[at];
  }
  image.line_order.resize(first);
  for (uint32_t line = 0; line < name_of_line.size(); ++line)
    image.line_order[next[name_of_line[line]]++] = line;
  return true;
}

}  // namespace

namespace {

// A catalogue is written with the line ends of its first line where the
// host keeps them (the BBS on a POSIX host writes LF), else with CR LF, and
// most are read with them; one that mixes them is put into that form first.
void index_catalogue(const WantedNames& names, CatalogueImage& image, bool keep_line_ends) {
  const size_t first_line_feed = image.text.find('\n');
  const bool lone_line_feed = first_line_feed != std::string::npos &&
                              (first_line_feed == 0 || image.text[first_line_feed - 1] != '\r');
  image.line_end = keep_line_ends && lone_line_feed ? "\n" : "\r\n";
  image.as_read = image.text.empty() || image.text.back() == '\n';
  end_last_line(image.text, image.line_end);
  if (!index_lines(names, image)) {
    image.as_read = false;
    image.text = with_line_ends(image.text, image.line_end);
    index_lines(names, image);
  }
}

}  // namespace

bool rdl_read_catalogue(const std::string& path, const WantedNames& names, CatalogueImage& image,
                        bool keep_line_ends) {
  image = CatalogueImage();
  platform::FileStatus status;
  const bool status_known = platform::file_stat(path, &status);
  if (status_known && status.is_directory) {
    platform::set_last_error(EISDIR);
    return false;
  }
  // A catalogue that an earlier log of a dry run counted into is read as
  // that run left it.
  TextSource file;
  if (!file.open(path)) return false;
  if (status.size > 0) image.text.reserve(static_cast<size_t>(status.size) + 4096);
  // A catalogue read in part would be written back without its other lines.
  if (!file.read_rest(&image.text)) {
    platform::set_last_error(file.error());
    image = CatalogueImage();
    return false;
  }
  if (status_known && uti_dry_run_kept(path) == nullptr) {
    platform::Checksum checksum;
    checksum.add(image.text);
    image.source =
        platform::source_record(status, static_cast<int64_t>(image.text.size()), checksum.value());
  }
  index_catalogue(names, image, keep_line_ends);
  if (uti_dry_run_kept(path) != nullptr) image.as_read = false;
  return true;
}

std::string_view CatalogueState::line(uint32_t at) const {
  const Changed& line = changed[at];
  return line.changed ? std::string_view(changed_text).substr(line.start, line.length)
                      : image->line(at);
}

namespace {

void set_changed(CatalogueState& state, uint32_t at, std::string_view text) {
  CatalogueState::Changed& line = state.changed[at];
  if (!line.changed || text.size() > line.room) {
    line.start = state.changed_text.size();
    line.room = text.size();
    state.changed_text.append(text);
  } else {
    state.changed_text.replace(line.start, text.size(), text);
  }
  line.length = text.size();
  line.changed = true;
}

}  // namespace

void rdl_start_catalogue(CatalogueState& state, const CatalogueImage& image) {
  state.image = &image;
  state.changed.assign(image.lines.size(), CatalogueState::Changed());
  state.changed_text.clear();
  state.latest_pass_changes.clear();
  state.latest_pass_count = 0;
  state.counter_style = uti_counter_style();
}

int rdl_count_pass(CatalogueState& state, const dl_found_rec& record, bool ticed,
                   std::vector<HeldMessage>& messages) {
  const PassRequest pass{
      std::string_view(record.path).substr(platform::file_name_start(record.path)), &record, ticed};
  return rdl_count_pass(state, pass, messages);
}

int rdl_count_pass(CatalogueState& state, const PassRequest& pass,
                   std::vector<HeldMessage>& messages) {
  const std::string_view download_name = pass.download_name;
  const dl_found_rec& record = *pass.record;
  const bool ticed = pass.ticed;
  const bool debug = tly_debug() != 0;
  const std::string filesnew =
      debug ? tly_catalogue_sibling(record.filesbbs, tly_filesnew()) : std::string();
  if (debug) {
    messages.push_back(
        {':', uti_sprintf("Processing file %s", uti_path_shown(record.filesbbs).c_str())});
    messages.push_back({':', uti_sprintf("Writing new file %s", uti_path_shown(filesnew).c_str())});
  }

  state.latest_pass_count = 0;
  int found = 0;
  // Entry names are compared in upper case with the download name, which is
  // upper case already, as the whole log line was.
  const auto named = state.image->lines_named(download_name);
  for (const uint32_t* line = named.first; line != named.second; ++line) {
    const uint32_t at = *line;
    // The line before the pass, kept for the backup in room that earlier
    // passes left: a log scan makes a pass for every transfer.
    if (state.latest_pass_count == state.latest_pass_changes.size())
      state.latest_pass_changes.emplace_back();
    auto& change = state.latest_pass_changes[state.latest_pass_count++];
    change.first = at;
    std::string& before = change.second;
    before.assign(state.line(at));
    const EntryParts parts =
        uti_entry_parts(before, state.counter_style.left, state.counter_style.right);
    std::string option(parts.option);
    if (!option.empty()) option += ' ';
    std::string counter(parts.counter);
    uti_update_counter(counter, 1, state.counter_style);
    ++found;
    messages.push_back({':', counter, true, ticed});
    uti_compose_entry_into(state.composed, parts.name, option, counter, parts.rest);
    set_changed(state, at, state.composed);
  }
  if (found == 0) messages.push_back({'-', "File " + std::string(download_name) + " not found"});
  if (debug) {
    messages.push_back({':', uti_sprintf("%s -> %s", uti_path_shown(filesnew).c_str(),
                                         uti_path_shown(record.filesbbs).c_str())});
    messages.push_back({':', uti_sprintf("Delete %s", uti_path_shown(filesnew).c_str())});
  }
  return found;
}

const std::string& rdl_held_text(const HeldMessage& message, const dl_found_rec& record,
                                 std::string& room) {
  if (!message.statistics) return message.text;
  // "TICed    %s%s <%s>" or "Download %s%s <%s>", put together by hand.
  const std::string_view download_name =
      std::string_view(record.path).substr(platform::file_name_start(record.path));
  room.assign(message.ticed ? "TICed    " : "Download ");
  room += message.text;
  room += download_name;
  room += " <";
  room += record.area;
  room += '>';
  return room;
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
  for (uint32_t at = 0; at < lines.size(); ++at) {
    // A view into a string never has null data.
    if (state.is_changed(at)) lines[at] = state.line(at);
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
  for (size_t at = 0; at < state.latest_pass_count; ++at) {
    const auto& change = state.latest_pass_changes[at];
    lines[change.first] = change.second;
  }
  return write_text_with(*state.image, lines, write);
}

bool rdl_backup_is_as_read(const CatalogueState& state) {
  if (!state.image->as_read) return false;
  size_t changed = 0;
  for (const CatalogueState::Changed& line : state.changed) changed += line.changed ? 1 : 0;
  if (changed != state.latest_pass_count) return false;
  for (size_t at = 0; at < state.latest_pass_count; ++at) {
    const auto& change = state.latest_pass_changes[at];
    if (change.second != state.image->line(change.first)) return false;
  }
  return true;
}

std::string rdl_catalogue_text(const CatalogueState& state) {
  return gathered([&state](const TextSink& write) { return rdl_write_catalogue(state, write); });
}

std::string rdl_backup_text(const CatalogueState& state) {
  return gathered([&state](const TextSink& write) { return rdl_write_backup(state, write); });
}
