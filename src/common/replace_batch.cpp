#include "common/replace_batch.h"

#include <cerrno>
#include <cstdio>
#include <set>

#include "common/dry_run.h"
#include "common/log.h"
#include "common/text.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text_reader.h"

namespace {

const char* const kJournalHeader = "TLY replacement journal";
const char* const kJournalEnd = "END";

struct Move {
  std::string temp, target;  // host paths
  bool checked = false;      // length and checksum known (journals of older runs have none)
  int64_t length = 0;
  uint64_t checksum = 0;
  bool fnv1a = false;  // the checksum is the FNV-1a of older journals
  // The temporary file is a hard link of a catalogue (a backup that is
  // the catalogue as it stood), which another program may have changed in
  // place since: then it is moved as it is.
  bool copy = false;
};

// The mark of a copy's check line.
const char* const kCopyMark = " copy";

std::string check_line(int64_t length, uint64_t checksum, bool fnv1a, bool copy = false) {
  return (fnv1a ? uti_sprintf("%lld %08x", static_cast<long long>(length),
                              static_cast<unsigned>(checksum))
                : uti_sprintf("%lld %016llx", static_cast<long long>(length),
                              static_cast<unsigned long long>(checksum))) +
         (copy ? kCopyMark : "");
}

// "length checksum", and " copy" for a copy: 16 hex digits of a Checksum,
// or the 8 of older runs' FNV-1a.
bool parse_check_line(const std::string& line, Move& move) {
  long long length = -1;
  unsigned long long checksum = 0;
  char end = 0;
  const int read = std::sscanf(line.c_str(), "%lld %16llx%c", &length, &checksum, &end);
  if ((read != 2 && read != 3) || length < 0) return false;
  for (const bool fnv1a : {false, true})
    for (const bool copy : {false, true}) {
      if (line != check_line(length, checksum, fnv1a, copy)) continue;
      move.checked = true;
      move.length = length;
      move.checksum = checksum;
      move.fnv1a = fnv1a;
      move.copy = copy;
      return true;
    }
  return false;
}

// The journal's moves: each a line with the new content's length and
// checksum, the temporary path and the target path (journals of older runs:
// the two paths only). false when it is no complete journal.
bool read_journal(const std::string& journal_path, std::vector<Move>& moves) {
  platform::TextReader file;
  if (!file.open(journal_path)) return false;
  std::vector<std::string> lines;
  std::string line;
  while (file.read_line(line)) lines.push_back(line);
  if (!file.ok() || lines.size() < 2 || lines.front() != kJournalHeader ||
      lines.back() != kJournalEnd)
    return false;
  const size_t body = lines.size() - 2;
  if (body % 3 == 0) {
    for (size_t at = 1; at + 1 < lines.size(); at += 3) {
      Move move;
      if (!parse_check_line(lines[at], move)) break;
      move.temp = lines[at + 1];
      move.target = lines[at + 2];
      moves.push_back(std::move(move));
    }
    if (moves.size() == body / 3) return true;
    moves.clear();
  }
  if (body % 2 != 0) return false;
  for (size_t at = 1; at + 1 < lines.size(); at += 2) moves.push_back({lines[at], lines[at + 1]});
  return true;
}

std::string journal_text(const std::vector<Move>& moves) {
  std::string text = std::string(kJournalHeader) + "\r\n";
  for (const Move& move : moves)
    text += check_line(move.length, move.checksum, move.fnv1a, move.copy) + "\r\n" + move.temp +
            "\r\n" + move.target + "\r\n";
  return text + kJournalEnd + "\r\n";
}

// Whether the file at `host_path` begins with the content `move` recorded
// (its length and checksum): the BBS may have appended upload lines to a
// catalogue put in place before a stop.
bool holds_recorded_content(const std::string& host_path, const Move& move) {
  int64_t length = 0;
  uint64_t checksum = 0;
  uint32_t fnv1a_sum = 0;
  if (!platform::file_checksum(host_path, &length, &checksum, &fnv1a_sum, move.length))
    return false;
  if (move.fnv1a) checksum = fnv1a_sum;
  return length == move.length && checksum == move.checksum;
}

// Which temporary files are still there to be moved. One that is gone was
// moved before the stop when its target holds what the journal recorded (a
// backup that was a hard link of its catalogue may hold more: it goes as
// it is). false (reported) when a file cannot be examined, or neither the
// temporary file nor its target holds what the journal recorded: then
// nothing may be moved.
bool check_temporaries(const std::string& journal_path, const std::vector<Move>& moves,
                       std::vector<bool>& present) {
  present.assign(moves.size(), false);
  for (size_t at = 0; at < moves.size(); ++at) {
    const Move& move = moves[at];
    if (!platform::file_exists(move.temp)) {
      if (platform::last_error() != ENOENT) {
        uti_perror(platform::_strerror(move.temp));
        return false;
      }
      // Journals of older runs recorded no content to look for.
      if (!move.checked || move.copy || holds_recorded_content(move.target, move)) continue;
      uti_log('-', "Journal %s: neither %s nor %s holds the new content of %s",
              uti_path_shown(journal_path).c_str(), move.temp.c_str(), move.target.c_str(),
              move.target.c_str());
      return false;
    }
    present[at] = true;
    if (!move.checked) continue;
    int64_t length = 0;
    uint64_t checksum = 0;
    uint32_t fnv1a_sum = 0;
    if (!platform::file_checksum(move.temp, &length, &checksum, &fnv1a_sum)) {
      uti_perror(platform::_strerror(move.temp));
      return false;
    }
    if (move.fnv1a) checksum = fnv1a_sum;
    if (length != move.length || checksum != move.checksum) {
      // A copy that is a hard link of a catalogue changed in place since
      // holds that catalogue still: it goes in as the backup it is.
      if (move.copy) continue;
      // A temporary file of a fixed name (a catalogue's new file) that was
      // moved may have been made again by a later batch, before a stop
      // that kept this journal: its target then holds what was recorded.
      if (holds_recorded_content(move.target, move)) {
        present[at] = false;
        continue;
      }
      uti_log('-', "Journal %s: %s does not hold the new content of %s",
              uti_path_shown(journal_path).c_str(), move.temp.c_str(), move.target.c_str());
      return false;
    }
  }
  return true;
}

// Moves every temporary file marked present, the first one last (the
// others side by side); false when one could not be moved (reported).
bool move_all(const std::vector<Move>& moves, const std::vector<bool>& present) {
  // In the order they were begun, so that of two moves onto one target (two
  // catalogues that share a backup's name) the later one stays, as when
  // each is put in place on its own.
  std::vector<size_t> order;
  std::vector<std::pair<std::string, std::string>> others;
  for (size_t at = 1; at < moves.size(); ++at) {
    if (!present[at]) continue;
    order.push_back(at);
    others.emplace_back(moves[at].temp, moves[at].target);
  }
  auto move_one = [](const Move& move) {
    if (platform::move_prepared_file(move.temp, move.target)) return 0;
    const int err = platform::last_error();
    return err != 0 ? err : EIO;
  };
  // Moves onto one target must keep their order.
  std::set<std::string> targets;
  for (const auto& move : others) targets.insert(move.second);
  std::vector<int> errors;
  if (targets.size() == others.size()) {
    platform::move_prepared_files(others, &errors);
  } else {
    for (size_t at : order) errors.push_back(move_one(moves[at]));
  }
  if (!moves.empty() && present[0]) {
    order.push_back(0);
    errors.push_back(move_one(moves[0]));
  }
  bool ok = true;
  for (size_t i = 0; i < order.size(); ++i) {
    if (errors[i] == 0) continue;
    platform::set_last_error(errors[i]);
    uti_perror(platform::_strerror(moves[order[i]].target));
    ok = false;
  }
  return ok;
}

// The moves on disk: the folders of the targets flushed.
bool flush_targets(const std::vector<Move>& moves) {
  std::vector<std::string> targets;
  for (const Move& move : moves) targets.push_back(move.target);
  if (platform::flush_folders(targets)) return true;
  uti_perror(platform::_strerror(targets.empty() ? std::string() : targets.front()));
  return false;
}

// What the old files got after the catch-up, added to the new ones now in
// place.
void carry_late_lines(std::vector<platform::AppendWatch>& watches,
                      const std::vector<std::string>& targets) {
  for (size_t at = 0; at < watches.size(); ++at) {
    int64_t carried = 0;
    const bool ok = watches[at].finish(&carried);
    uti_report_carried(targets[at], carried, ok ? 0 : platform::last_error());
  }
}

// Removes a completed journal for good: its folder is flushed too, or a
// power loss could bring it back after later jobs changed its files.
// false (error number set) when that is not certain.
bool remove_journal(const std::string& journal_path) {
  std::string host;
  return platform::host_path_checked(journal_path, &host) && platform::file_unlink(journal_path) &&
         platform::flush_folders({host});
}

// A journal kept for the next run: nothing in this run touches its files.
void hold_for_next_run(const std::vector<Move>& moves) {
  for (const Move& move : moves) platform::hold_for_journal(move.temp, move.target);
}

void remove_temporaries(const std::vector<Move>& moves) {
  const int err = platform::last_error();
  for (const Move& move : moves) platform::file_unlink(move.temp);
  platform::set_last_error(err);
}

// Writes the journal and puts it on disk, its folder entry too; false
// (error number set) when it is not certainly there. `placed` tells whether
// it was moved into place (and may be there).
bool write_journal(const std::string& journal_path, const std::vector<Move>& moves, bool* placed) {
  *placed = false;
  platform::FileReplacer file;
  platform::FileReplacer::Prepared prepared;
  if (!file.begin(journal_path) || !file.write(journal_text(moves)) || !file.prepare(&prepared))
    return false;
  if (!platform::move_prepared_file(prepared.temp, prepared.target)) {
    const int err = platform::last_error();
    platform::file_unlink(prepared.temp);
    platform::set_last_error(err);
    return false;
  }
  *placed = true;
  return platform::flush_folders({prepared.target});
}

}  // namespace

ReplaceBatch::ReplaceBatch() = default;

ReplaceBatch::~ReplaceBatch() {
  abort();
}

namespace {

std::string folded(std::string host_path) {
  uti_strupr(host_path);
  return host_path;
}

}  // namespace

platform::FileReplacer* ReplaceBatch::take(std::unique_ptr<platform::FileReplacer> file,
                                           const std::string& dos_path) {
  std::string target = folded(file->target_host());
  if (temps_.count(target) != 0) {
    platform::set_last_error(EEXIST);
    return nullptr;  // the replacer removes its own temporary file
  }
  temps_.insert(folded(file->temp_host()));
  files_.push_back(std::move(file));
  targets_.push_back(dos_path);
  return files_.back().get();
}

platform::FileReplacer* ReplaceBatch::begin(const std::string& dos_path,
                                            const std::string& like_dos_path) {
  auto file = std::make_unique<platform::FileReplacer>();
  if (!file->begin(dos_path, like_dos_path)) return nullptr;
  return take(std::move(file), dos_path);
}

bool ReplaceBatch::add(const std::string& dos_path, std::string_view content) {
  platform::FileReplacer* file = begin(dos_path);
  if (file == nullptr) return false;
  if (file->write(content)) return true;
  const int err = platform::last_error();
  drop(file);
  platform::set_last_error(err);
  return false;
}

void ReplaceBatch::drop(platform::FileReplacer* file) {
  for (size_t at = 0; at < files_.size(); ++at) {
    if (files_[at].get() != file) continue;
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(at));
    targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(at));
    temps_.clear();
    for (const auto& member : files_) temps_.insert(folded(member->temp_host()));
    return;
  }
}

void ReplaceBatch::abort() {
  files_.clear();  // each replacer removes its temporary file
  targets_.clear();
  temps_.clear();
}

bool ReplaceBatch::commit(const std::string& journal_path, std::string* failed_path) {
  failed_path->clear();
  pending_ = false;
  if (files_.empty()) return true;
  if (files_.size() == 1) {
    // One file is replaced safely on its own.
    const bool ok = files_.front()->commit();
    if (!ok) {
      *failed_path = targets_.front();
      if (platform::last_error() == EAGAIN) uti_report_changed(targets_.front());
    }
    uti_report_carried(targets_.front(), files_.front()->carried_over(),
                       files_.front()->late_lines_error());
    abort();
    return ok;
  }

  // What another program did to a target since it was read: lines it
  // appended go into the new content now, and into the new file after the
  // move for those that come later; a target it rewrote whole stops the
  // batch, and nothing is put in place.
  std::vector<platform::AppendWatch> watches(files_.size());
  for (size_t at = 0; at < files_.size(); ++at) {
    int64_t appended = 0;
    const auto state = files_[at]->catch_up(&watches[at], &appended);
    if (state == platform::FileReplacer::CatchUp::kRewritten ||
        state == platform::FileReplacer::CatchUp::kFailed) {
      const int err = platform::last_error();
      if (state == platform::FileReplacer::CatchUp::kRewritten) uti_report_changed(targets_[at]);
      *failed_path = targets_[at];
      abort();
      platform::set_last_error(err);
      return false;
    }
    uti_report_carried(targets_[at], appended);
  }
  const std::vector<std::string> targets = targets_;

  // Every new content whole on disk, each file flushed and then the folders
  // that hold them, before the journal names them: a file system may write
  // nothing of a file until it is flushed itself.
  std::vector<Move> moves;
  std::vector<std::string> temps;
  // All of it on its way to the disk first: the flushes one by one then
  // find little left to wait for.
  std::vector<platform::FileReplacer*> files;
  for (const auto& file : files_) {
    file->write_held();  // a failure shows in prepare()
    files.push_back(file.get());
  }
  platform::FileReplacer::flush_side_by_side(files);
  for (size_t at = 0; at < files_.size(); ++at) {
    platform::FileReplacer::Prepared prepared;
    if (!files_[at]->prepare(&prepared)) {
      *failed_path = targets_[at];
      remove_temporaries(moves);
      abort();
      return false;
    }
    temps.push_back(prepared.temp);
    moves.push_back({prepared.temp, prepared.target, true, prepared.length, prepared.checksum,
                     false, prepared.copy});
  }
  files_.clear();
  targets_.clear();
  temps_.clear();
  if (!platform::flush_folders(temps)) {
    *failed_path = temps.front();
    remove_temporaries(moves);
    return false;
  }

  bool placed = false;
  if (!write_journal(journal_path, moves, &placed)) {
    // A journal that may be on disk is taken back before its files go; one
    // that cannot be is completed by the next run.
    const int err = platform::last_error();
    *failed_path = journal_path;
    if (placed && !platform::file_unlink(journal_path)) {
      pending_ = true;
      hold_for_next_run(moves);
      platform::set_last_error(err);
      return false;
    }
    remove_temporaries(moves);
    platform::set_last_error(err);
    return false;
  }

  // From here on the journal completes whatever a stop leaves undone.
  for (platform::AppendWatch& watch : watches) watch.before_move();
  const std::vector<bool> present(moves.size(), true);
  if (!move_all(moves, present) || !flush_targets(moves)) {
    *failed_path = journal_path;
    pending_ = true;
    hold_for_next_run(moves);
    return false;
  }
  carry_late_lines(watches, targets);
  // Everything is in place. A journal left behind is completed, with
  // nothing left to do, by the next run, as long as its files stay as they
  // are now.
  if (!remove_journal(journal_path)) {
    uti_perror(platform::_strerror(journal_path));
    hold_for_next_run(moves);
  }
  return true;
}

void uti_report_changed(const std::string& target) {
  uti_log('-', "%s was rewritten by another program during the run and is left as it is",
          uti_path_shown(target).c_str());
}

void uti_report_carried(const std::string& target, int64_t bytes, int error) {
  if (bytes > 0) {
    uti_log(':', "%s: %lld byte(s) another program appended during the run carried over",
            uti_path_shown(target).c_str(), static_cast<long long>(bytes));
  }
  if (error != 0) {
    platform::set_last_error(error);
    uti_perror(platform::_strerror(target));
    uti_log('-', "%s: lines another program appended at the end of the run stay in the old file",
            uti_path_shown(target).c_str());
  }
}

void uti_report_owners_not_kept() {
  for (const platform::OwnerNotKept& file : platform::take_owners_not_kept()) {
    uti_log('-',
            "%s: the files that replace it or stand beside it keep its permissions but not its "
            "owner and group (uid %u, gid %u), which this run may not set",
            file.path.c_str(), static_cast<unsigned>(file.uid), static_cast<unsigned>(file.gid));
  }
}

std::string uti_journal_path(const std::string& snapshot) {
  return snapshot + ".JNL";
}

int uti_roll_forward(const std::string& journal_path) {
  if (!platform::file_exists(journal_path)) {
    if (platform::last_error() == ENOENT) return 1;
    // A journal that cannot be looked at may still be there.
    uti_perror(platform::_strerror(journal_path));
    platform::keep_all_temporaries();
    return 0;
  }
  if (flg_dry_run) {
    // Completing it would write; the real run completes it before it reads
    // anything, so the files may then hold more than this run reads.
    static std::set<std::string> reported;
    if (reported.insert(journal_path).second) {
      uti_log('-',
              "Journal %s is pending: the real run completes it first, this dry run reads the "
              "files as they are",
              uti_path_shown(journal_path).c_str());
    }
    return 1;
  }
  std::vector<Move> moves;
  if (!read_journal(journal_path, moves)) {
    uti_log('-', "Journal %s cannot be read, the files it names are left as they are",
            uti_path_shown(journal_path).c_str());
    platform::keep_all_temporaries();
    return 0;
  }
  uti_log(':', "Completing the replacements of an interrupted run (%s)",
          uti_path_shown(journal_path).c_str());
  std::vector<bool> present;
  const bool checked = check_temporaries(journal_path, moves, present);
  if (!checked || !move_all(moves, present) || !flush_targets(moves)) {
    hold_for_next_run(moves);
    uti_log('-', "Journal %s could not be completed, it is kept for the next run",
            uti_path_shown(journal_path).c_str());
    return 0;
  }
  if (!remove_journal(journal_path)) {
    uti_perror(platform::_strerror(journal_path));
    hold_for_next_run(moves);
    return 0;
  }
  for (const Move& move : moves) platform::release_from_journal(move.temp, move.target);
  return 1;
}
