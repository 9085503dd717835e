// Several files replaced as one: the catalogues a log's transfers were
// counted into, their backups and the log's snapshot must change together,
// or a crash between them would count the transfers again in the next run.
//
// Every new content goes to a temporary file beside its target. commit()
// flushes each of them and their folders to disk, writes a journal that
// lists each temporary file with its target and the length and checksum of
// its content, moves them all into place, flushes the folders and removes
// the journal. A run that is stopped after the journal was written
// leaves it behind, and uti_roll_forward() completes the moves in the next
// run before anything reads the files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform {
class FileReplacer;
}

class ReplaceBatch {
 public:
  ReplaceBatch();
  ~ReplaceBatch();  // anything not committed is dropped; the old files stay
  ReplaceBatch(const ReplaceBatch&) = delete;
  ReplaceBatch& operator=(const ReplaceBatch&) = delete;

  // Starts the new content of the file at `dos_path`; the caller writes it
  // through the replacer. nullptr (error number set) when the temporary file
  // cannot be made.
  // `like_dos_path`: see platform::FileReplacer::begin.
  platform::FileReplacer* begin(const std::string& dos_path,
                                const std::string& like_dos_path = std::string());
  // begin() and the whole content; false (error number set) on failure, and
  // the file is no part of the batch then.
  bool add(const std::string& dos_path, std::string_view content);
  // Takes a file begun here out of the batch; its old content stays.
  void drop(platform::FileReplacer* file);
  bool empty() const { return files_.empty(); }
  // Puts every file in place through the journal at `journal_path`. On a
  // failure before the journal is on disk nothing has changed and false is
  // returned (error number set; `failed_path` names the file). A failure
  // after it leaves the journal for the next run to complete
  // (left_for_next_run()), and also returns false.
  bool commit(const std::string& journal_path, std::string* failed_path);
  bool left_for_next_run() const { return pending_; }
  void abort();

 private:
  // Takes `file` into the batch, unless its target is the temporary file of
  // another (EEXIST).
  platform::FileReplacer* take(std::unique_ptr<platform::FileReplacer> file,
                               const std::string& dos_path);

  bool pending_ = false;
  std::vector<std::string> targets_;  // DOS paths, as begun
  std::vector<std::unique_ptr<platform::FileReplacer>> files_;
  // The temporary files of files_, upper-cased.
  std::unordered_set<std::string> temps_;
};

// The reports of what another program did to a catalogue while it was
// replaced: rewrote it (it is left as it is), or appended `bytes` to it
// (carried into the new content; nothing is said of none). With `error` (an
// error number), lines it appended at the end could not be carried.
void uti_report_changed(const std::string& target);
void uti_report_carried(const std::string& target, int64_t bytes, int error = 0);
// Tells, once per file, where a replacement could not take the owner and
// group of the file it replaces (or of its folder) because the run may not
// set them: the BBS's user may then no longer read or append to it.
void uti_report_owners_not_kept();

// The journal of the replacements that belong to a log's snapshot.
std::string uti_journal_path(const std::string& snapshot);

// Completes the replacements that the journal at `journal_path` lists (a
// temporary file that is gone was moved already) and removes the journal.
// Nothing is moved unless every temporary file still there holds the length
// and checksum the journal recorded. 1 when there was no journal or it was
// completed; 0 (reported) when it could not be, and the journal and the
// temporary files it names stay.
int uti_roll_forward(const std::string& journal_path);
