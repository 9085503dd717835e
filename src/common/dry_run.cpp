/*
 * Holds in memory the text a dry run would have left in a file, and lets a TextSource read either
 * that text or the file on disk through the same calls. open() chooses once; later reads and
 * status calls follow the choice by testing kept_.
 */
#include "common/dry_run.h"

#include <unordered_map>
#include <utility>

#include "platform/paths.h"

int flg_dry_run = 0;

namespace {

// Kept contents by the file's identity: every spelling of one catalogue's
// path finds the same content.
std::unordered_map<std::string, std::string>& kept_files() {
  static std::unordered_map<std::string, std::string> files;
  return files;
}

}  // namespace

void uti_dry_run_keep(const std::string& dos_path, std::string text) {
  kept_files()[platform::file_identity(dos_path)] = std::move(text);
}

const std::string* uti_dry_run_kept(const std::string& dos_path) {
  // Saves working out the file's identity when nothing is kept.
  if (kept_files().empty()) return nullptr;
  auto it = kept_files().find(platform::file_identity(dos_path));
  return it == kept_files().end() ? nullptr : &it->second;
}

bool TextSource::open(const std::string& dos_path) {
  close();
  // This points at the map's own string. Keeping other files leaves it valid, but keeping this
  // file again changes the text under an open source.
  kept_ = uti_dry_run_kept(dos_path);
  if (kept_ != nullptr) return true;
  return file_.open(dos_path);
}

bool TextSource::read_line(std::string& line) {
  std::string_view view;
  const bool read = read_line_view(&view);
  line.assign(view.data(), view.size());
  return read;
}

bool TextSource::read_kept_line(std::string_view* line) {
  *line = std::string_view();
  if (at_ >= kept_->size()) return false;
  // The rule of platform::TextReader: a line ends at LF, one CR before it
  // goes with it.
  size_t end = kept_->find('\n', at_);
  if (end == std::string::npos) end = kept_->size();
  *line = std::string_view(*kept_).substr(at_, end - at_);
  // With "a\r\nb", at_ becomes 3 and then 5, one past the size of 4, so the end test needs >=.
  at_ = end + 1;
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  return true;
}

bool TextSource::read_rest(std::string* text) {
  if (kept_ == nullptr) return file_.read_rest(text);
  if (at_ < kept_->size()) text->append(*kept_, at_, std::string::npos);
  at_ = kept_->size();
  return true;
}

bool TextSource::ok() const {
  return kept_ != nullptr || file_.ok();
}

int TextSource::error() const {
  return kept_ != nullptr ? 0 : file_.error();
}

void TextSource::close() {
  kept_ = nullptr;
  at_ = 0;
  file_.close();
}
