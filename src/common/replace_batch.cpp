#include "common/replace_batch.h"

#include <set>

#include "common/dry_run.h"
#include "common/log.h"
#include "platform/platform.h"

namespace {

const char* const kJournalHeader = "TLY replacement journal";
const char* const kJournalEnd = "END";

struct Move {
  std::string temp, target;  // host paths
};

// The journal's moves; false when it is no complete journal.
bool read_journal(const std::string& journal_path, std::vector<Move>& moves) {
  platform::TextReader file;
  if (!file.open(journal_path)) return false;
  std::vector<std::string> lines;
  std::string line;
  while (file.read_line(line)) lines.push_back(line);
  if (!file.ok() || lines.size() < 2 || lines.front() != kJournalHeader ||
      lines.back() != kJournalEnd || lines.size() % 2 != 0)
    return false;
  for (size_t at = 1; at + 1 < lines.size(); at += 2) moves.push_back({lines[at], lines[at + 1]});
  return true;
}

// Moves every temporary file that is still there; false when one could not
// be moved (reported).
bool move_all(const std::vector<Move>& moves) {
  bool ok = true;
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    if (!platform::file_exists(it->temp)) continue;  // moved before
    if (!platform::move_prepared_file(it->temp, it->target)) {
      uti_perror(platform::_strerror(it->target));
      ok = false;
    }
  }
  return ok;
}

bool flush_targets(const std::vector<Move>& moves) {
  std::vector<std::string> targets;
  for (const Move& move : moves) targets.push_back(move.target);
  if (platform::flush_to_disk(targets)) return true;
  uti_perror(platform::_strerror(targets.empty() ? std::string() : targets.front()));
  return false;
}

}  // namespace

ReplaceBatch::ReplaceBatch() = default;

ReplaceBatch::~ReplaceBatch() {
  abort();
}

platform::FileReplacer* ReplaceBatch::begin(const std::string& dos_path) {
  auto file = std::make_unique<platform::FileReplacer>();
  if (!file->begin(dos_path)) return nullptr;
  files_.push_back(std::move(file));
  targets_.push_back(dos_path);
  return files_.back().get();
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
    return;
  }
}

void ReplaceBatch::abort() {
  files_.clear();  // each replacer removes its temporary file
  targets_.clear();
}

bool ReplaceBatch::commit(const std::string& journal_path, std::string* failed_path) {
  failed_path->clear();
  if (files_.empty()) return true;
  if (files_.size() == 1) {
    // One file is replaced safely on its own.
    const bool ok = files_.front()->commit();
    if (!ok) *failed_path = targets_.front();
    abort();
    return ok;
  }

  // Every new content whole on disk before the journal names it.
  std::vector<Move> moves;
  std::vector<std::string> temps;
  for (size_t at = 0; at < files_.size(); ++at) {
    Move move;
    if (!files_[at]->prepare(&move.temp, &move.target)) {
      *failed_path = targets_[at];
      const int err = platform::last_error();
      for (const Move& done : moves) platform::file_unlink(done.temp);
      abort();
      platform::set_last_error(err);
      return false;
    }
    temps.push_back(move.temp);
    moves.push_back(std::move(move));
  }
  files_.clear();
  targets_.clear();

  std::string journal = std::string(kJournalHeader) + "\r\n";
  for (const Move& move : moves) journal += move.temp + "\r\n" + move.target + "\r\n";
  journal += std::string(kJournalEnd) + "\r\n";
  if (!platform::flush_to_disk(temps) || !platform::replace_file(journal_path, journal)) {
    const int err = platform::last_error();
    *failed_path = journal_path;
    for (const Move& move : moves) platform::file_unlink(move.temp);
    platform::set_last_error(err);
    return false;
  }

  // From here on the journal completes whatever a crash leaves undone.
  if (!move_all(moves) || !flush_targets(moves)) {
    *failed_path = journal_path;
    return false;
  }
  platform::file_unlink(journal_path);
  return true;
}

std::string uti_journal_path(const std::string& snapshot) {
  return snapshot + ".JNL";
}

int uti_roll_forward(const std::string& journal_path) {
  if (!platform::file_exists(journal_path)) return 1;
  if (flg_dry_run) {
    // Completing it would write; the real run completes it before it reads
    // anything, so the files may then hold more than this run reads.
    static std::set<std::string> reported;
    if (reported.insert(journal_path).second) {
      uti_log('-',
              "Journal %s is pending: the real run completes it first, this dry run reads the "
              "files as they are",
              journal_path.c_str());
    }
    return 1;
  }
  std::vector<Move> moves;
  if (!read_journal(journal_path, moves)) {
    uti_log('-', "Journal %s cannot be read, the files it names are left as they are",
            journal_path.c_str());
    return 0;
  }
  uti_log(':', "Completing the replacements of an interrupted run (%s)", journal_path.c_str());
  if (!move_all(moves) || !flush_targets(moves)) {
    uti_log('-', "Journal %s could not be completed, it is kept for the next run",
            journal_path.c_str());
    return 0;
  }
  if (!platform::file_unlink(journal_path)) {
    uti_perror(platform::_strerror(journal_path));
    return 0;
  }
  return 1;
}
