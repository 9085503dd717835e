#include "update/catalogue_rewrite.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/entry.h"
#include "common/dry_run.h"
#include "common/log.h"
#include "common/replace_batch.h"
#include "common/text.h"
#include "config/config.h"
#include "platform/binary_file.h"
#include "platform/command.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text_reader.h"
#include "platform/text_writer.h"
#include "tokens/tokens.h"

namespace {

// Replaces every byte `unwanted` of the line by `replacement`; a replacement
// of code 0 would end the text there, so the byte is removed instead.
void replace_byte(std::string& line, unsigned char unwanted, char replacement) {
  const char target = static_cast<char>(unwanted);
  if (replacement == '\0') {
    line.erase(std::remove(line.begin(), line.end(), target), line.end());
  } else {
    std::replace(line.begin(), line.end(), target, replacement);
  }
}

void report_open_failure(const std::string& path) {
  uti_log('-', "Error opening File %s", uti_path_shown(path).c_str());
}

// The configured commands, in configuration order, with the paths of the
// catalogue just rewritten and of its backup as tokens.
void run_exec_lines(const std::string& filesbbs, const std::string& filessav) {
  // The commands run in the host's shell, which knows the host's paths only.
  Add_Replace_Value("FILES_BBS", platform::host_path(filesbbs));
  Add_Replace_Value("FILES_SAV", platform::host_path(filessav));
  for (const std::string& exec : execlist.elems) {
    std::string command = exec;
    Match_Tokens(command);
    if (tly_debug()) uti_log(':', "Exec : %s", command.c_str());
    if (flg_dry_run) {
      uti_log(':', "Would run %s", command.c_str());
    } else {
      uti_flush_log();  // the command may read the log, or the run may end in it
      platform::run_command(command);
    }
  }
}

// The whole content of a file as it is on disk; false when it cannot be read.
bool read_bytes(const std::string& path, std::string& bytes) {
  platform::BinaryFile file;
  if (!file.open_read(path)) return false;
  bytes.resize(static_cast<size_t>(std::max<int64_t>(file.size(), 0)));
  return file.read(bytes.data(), bytes.size()) == bytes.size();
}

// The line end of a catalogue whose first line, `first_line` bytes long
// without its line end, ended at byte `position`: LF for a lone LF where
// the host keeps line ends, else CR LF.
std::string_view line_end_of(size_t first_line, bool had_line_end, int64_t position,
                             bool keep_line_ends) {
  const bool lone_line_feed = had_line_end && position == static_cast<int64_t>(first_line) + 1;
  return keep_line_ends && lone_line_feed ? std::string_view("\n") : std::string_view("\r\n");
}

// The rewrite in a dry run: the new content is made as the real rewrite makes
// it and kept in memory; the console tells whether it differs from what the
// catalogue holds.
int dry_rewrite(const std::string& filesbbs, const std::string& filessav, int& files,
                const LineRewrite& how) {
  TextSource catalogue;
  if (!catalogue.open(filesbbs)) {
    report_open_failure(filesbbs);
    return 0;
  }
  const std::string* kept = uti_dry_run_kept(filesbbs);
  std::string old;
  const bool old_read = kept != nullptr || read_bytes(filesbbs, old);
  const std::string_view before = kept != nullptr ? std::string_view(*kept) : old;
  const size_t first_line_feed = before.find('\n');
  const bool lone_line_feed = first_line_feed != std::string_view::npos &&
                              (first_line_feed == 0 || before[first_line_feed - 1] != '\r');
  const std::string_view line_end =
      platform::host_keeps_line_ends() && lone_line_feed ? "\n" : "\r\n";
  std::string text, line, rewritten;
  while (catalogue.read_line(line)) {
    upd_rewrite_line_into(line, rewritten, files, how);
    text += rewritten;
    text += line_end;
  }
  if (!catalogue.ok()) {
    platform::set_last_error(catalogue.error());
    uti_perror(platform::_strerror(filesbbs));
    upd_report_not_rewritten(filesbbs);
    return 0;
  }
  const bool same = old_read && before == text;
  uti_log(':',
          same ? "Would rewrite %s, its content stays the same"
               : "Would rewrite %s, its content changes",
          uti_path_shown(filesbbs).c_str());
  // Kept for the list only when it differs from what the catalogue holds.
  if (!same) uti_dry_run_keep(filesbbs, std::move(text));
  run_exec_lines(filesbbs, filessav);
  return 1;
}

// The backup of a catalogue as it is read. While every line read so far
// ended with the catalogue's line end, the backup's text is the catalogue's
// own bytes: it is held here, and a catalogue that stays so to its end gets a
// backup that is a hard link of the catalogue (FileReplacer::become_copy_of),
// which writes nothing and leaves the old catalogue's blocks to the backup
// when the new one replaces it. Otherwise the lines go to the backup as they
// come. A large catalogue is not held whole.
class BackupText {
 public:
  explicit BackupText(platform::FileReplacer& backup) : backup_(backup) {}

  // `line` as read, `had_line_end` whether a line end closed it,
  // `position` the catalogue's bytes read up to its end, and `line_end` the
  // one the backup's lines take.
  void add_line(std::string_view line, bool had_line_end, int64_t position,
                std::string_view line_end) {
    if (!holding_) {
      backup_.write_line(line, line_end);
      return;
    }
    const int64_t ended_after = static_cast<int64_t>(line.size() + line_end.size());
    const bool ended_alike =
        had_line_end && position - static_cast<int64_t>(held_.size()) == ended_after;
    if (ended_alike && held_.size() + line.size() + line_end.size() <= kMostHeld) {
      held_.append(line.data(), line.size());
      held_.append(line_end.data(), line_end.size());
      return;
    }
    write_held();
    backup_.write_line(line, line_end);
  }
  // At the end of the catalogue `catalogue`, read whole, `length` bytes long.
  void finish(const std::string& catalogue, int64_t length) {
    if (!holding_) return;
    // Bytes past the last line end (an end-of-file mark) are not in the
    // backup.
    if (length == static_cast<int64_t>(held_.size()) && backup_.become_copy_of(catalogue, held_)) {
      holding_ = false;
      std::string().swap(held_);
      return;
    }
    write_held();
  }

 private:
  static constexpr size_t kMostHeld = 16 * 1024 * 1024;

  void write_held() {
    holding_ = false;
    backup_.write(held_);
    std::string().swap(held_);
  }

  platform::FileReplacer& backup_;
  std::string held_;
  bool holding_ = true;
};

void kill_chars(std::string& line, const LineRewrite& how) {
  if (how.trunc_line > 12 && line.size() > static_cast<size_t>(how.trunc_line))
    line.resize(how.trunc_line);
  if (how.kill_asc255) replace_byte(line, 255, how.kill_char);
  if (how.kill_ctrlz) replace_byte(line, 27, how.kill_char);
}

}  // namespace

LineRewrite upd_line_rewrite() {
  LineRewrite how;
  how.trunc_line = tly_trunc_line();
  how.kill_asc255 = tly_kill_asc255() != 0;
  how.kill_ctrlz = tly_kill_ctrlz() != 0;
  how.kill_char = tly_kill_char();
  how.counter = uti_counter_style();
  return how;
}

void uti_kill_chars(std::string& line) {
  kill_chars(line, upd_line_rewrite());
}

void upd_report_not_rewritten(const std::string& filesbbs) {
  uti_log('-', "File %s not rewritten, its old content is kept", uti_path_shown(filesbbs).c_str());
}

std::string upd_rewrite_line(std::string_view line, int& files) {
  std::string rewritten;
  upd_rewrite_line_into(line, rewritten, files, upd_line_rewrite());
  return rewritten;
}

void upd_rewrite_line_into(std::string_view line, std::string& rewritten, int& files,
                           const LineRewrite& how) {
  // The line as cleaned and the parts that change, their room kept from
  // line to line: a catalogue has thousands. The description is composed
  // from the cleaned line where it stands.
  static std::string cleaned, name, option, counter;
  cleaned.assign(line.data(), line.size());
  kill_chars(cleaned, how);
  if (!uti_is_file(cleaned)) {
    rewritten.swap(cleaned);
    return;
  }
  const EntryParts parts = uti_entry_parts(cleaned, how.counter.left, how.counter.right);
  // The name as its file is spelt, where names have case and the folder
  // decides; else upper case, as on the BBS's own hosts.
  const std::string_view spelt =
      how.names != nullptr ? how.names->spelling(parts.name) : std::string_view();
  if (spelt.empty()) {
    name.assign(parts.name);
    uti_strupr(name);
  } else {
    name.assign(spelt);
  }
  option.assign(parts.option);
  if (!option.empty()) option += ' ';
  counter.assign(parts.counter);
  uti_update_counter(counter, 0, how.counter);
  ++files;
  uti_compose_entry_into(rewritten, name, option, counter, parts.rest);
}

int upd_process_filesbbs(const std::string& filesbbs, const std::string& filessav, int& files,
                         ReplaceBatch* batch, const std::string& download_dir) {
  // Where names have case, the download folder spells the entries' names
  // (on other hosts FolderSpelling reads nothing and spells nothing).
  LineRewrite how = upd_line_rewrite();
  const platform::FolderSpelling names =
      download_dir.empty() ? platform::FolderSpelling() : platform::FolderSpelling(download_dir);
  if (!download_dir.empty()) how.names = &names;
  if (names.error() != 0) {
    // Without the folder's names every entry would be upper-cased, and the
    // BBS would show its lower-case files offline.
    platform::set_last_error(names.error());
    uti_perror(platform::_strerror(download_dir));
    upd_report_not_rewritten(filesbbs);
    return 0;
  }
  if (flg_dry_run) return dry_rewrite(filesbbs, filessav, files, how);
  // Its status right before it is read (an earlier one may be that of a
  // file a group put in place since): see the source record below.
  platform::FileStatus read_status;
  const bool status_known = platform::file_stat(filesbbs, &read_status);
  platform::TextReader catalogue;
  if (!catalogue.open(filesbbs)) {
    report_open_failure(filesbbs);
    return 0;
  }
  catalogue.keep_checksum();
  // The backup and the catalogue itself are replaced only once their whole
  // new content is written, so a failure leaves both as they were: on their
  // own, or together with the other catalogues of `batch`.
  platform::FileReplacer own_backup, own_replacement;
  platform::FileReplacer* replacement_file = batch ? batch->begin(filesbbs) : &own_replacement;
  if (replacement_file == nullptr || (!batch && !own_replacement.begin(filesbbs))) {
    uti_perror(platform::_strerror(filesbbs));
    report_open_failure(filesbbs);
    return 0;
  }
  platform::FileReplacer* backup_file = batch ? batch->begin(filessav, filesbbs) : &own_backup;
  if (backup_file == nullptr || (!batch && !own_backup.begin(filessav, filesbbs))) {
    // The new catalogue was begun for nothing: it goes again.
    if (batch) batch->drop(replacement_file);
    own_replacement.abort();
    report_open_failure(filessav);
    return 0;
  }
  platform::FileReplacer& backup = *backup_file;
  platform::FileReplacer& replacement = *replacement_file;

  // Every line, the last one also without its line end, is written whole
  // with the catalogue's line end: as read to the backup, rewritten to the
  // new catalogue.
  std::string_view line;
  std::string rewritten;
  BackupText backup_text(backup);
  bool had_line_end = false;
  std::string_view line_end;
  while (catalogue.read_line_view(&line, &had_line_end)) {
    if (line_end.empty())
      line_end = line_end_of(line.size(), had_line_end, catalogue.position(),
                             platform::host_keeps_line_ends());
    backup_text.add_line(line, had_line_end, catalogue.position(), line_end);
    upd_rewrite_line_into(line, rewritten, files, how);
    replacement.write_line(rewritten, line_end);
  }
  // A read error must not pass for the end of the catalogue.
  const bool read_ok = catalogue.ok();
  if (!read_ok) {
    platform::set_last_error(catalogue.error());
    uti_perror(platform::_strerror(filesbbs));
  }
  const int64_t catalogue_length = catalogue.position();
  // What the catalogue was when it was read: the BBS may append an upload
  // line to it, or rewrite it, before the new content is in place.
  if (status_known)
    replacement.set_source(
        platform::source_record(read_status, catalogue_length, catalogue.checksum()));
  catalogue.close();
  if (read_ok) backup_text.finish(filesbbs, catalogue_length);

  bool rewritten_ok = read_ok;
  if (batch) {
    // Written whole so far; the batch's commit puts both in place.
    if (rewritten_ok && !(backup.write_held() && replacement.write_held())) {
      uti_perror(platform::_strerror(filesbbs));
      rewritten_ok = false;
    }
    if (!rewritten_ok) {
      batch->drop(&replacement);
      batch->drop(&backup);
    }
  } else {
    if (rewritten_ok && !backup.commit()) {
      uti_perror(platform::_strerror(filessav));
      rewritten_ok = false;
    }
    if (rewritten_ok && !replacement.commit()) {
      uti_perror(platform::_strerror(filesbbs));
      if (platform::last_error() == EAGAIN) uti_report_changed(filesbbs);
      rewritten_ok = false;
    }
    uti_report_carried(filesbbs, replacement.carried_over(), replacement.late_lines_error());
    if (!rewritten_ok) {
      replacement.abort();
      backup.abort();
    }
  }
  if (!rewritten_ok) upd_report_not_rewritten(filesbbs);

  if (!batch) run_exec_lines(filesbbs, filessav);
  return rewritten_ok ? 1 : 0;
}
