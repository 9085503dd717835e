// The host layer: a file's content replaced safely, alone or several as one,
// and the temporary files of replacements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/checksum.h"
#include "platform/files.h"
#include "platform/output_buffer.h"

namespace platform {

// What a replacement's new content was made from: the target as it was read
// (its identity and time stamp, from file_stat() before it was opened, and
// the length and Checksum of the bytes read), so that what another program
// wrote to it since can be told apart.
struct SourceRecord {
  bool known = false;
  uint64_t device = 0, id = 0;
  int64_t mtime = 0, mtime_nanos = 0;
  int64_t length = 0;
  uint64_t checksum = 0;
};
// The record of a file whose status before it was opened was `status`, and
// of which `length` bytes with the Checksum `checksum` were read.
SourceRecord source_record(const FileStatus& status, int64_t length, uint64_t checksum);

// The target's old file, held open from FileReplacer::catch_up() until the
// new content is in place: what another program appends to it meanwhile
// (the BBS's upload lines; its append opens the old file by name until the
// rename, and writes on through a handle it opened before) is added to the
// new file afterwards.
class AppendWatch {
 public:
  AppendWatch() = default;
  ~AppendWatch();
  AppendWatch(AppendWatch&& other) noexcept;
  AppendWatch& operator=(AppendWatch&& other) noexcept;
  AppendWatch(const AppendWatch&) = delete;
  AppendWatch& operator=(const AppendWatch&) = delete;

  // Once the new content is in place: appends to it what the old file got
  // since the catch-up; `*carried` tells how many bytes. False (error number
  // set) when they could not be added.
  bool finish(int64_t* carried);
  // Right before the new content is moved in: where a file held open cannot
  // be moved over (Windows), the old file is let go here; it kept writers
  // out since the catch-up, so nothing is left for finish().
  void before_move();
  const std::string& target() const { return target_; }

 private:
  friend class FileReplacer;
  void close();
  int handle_ = -1;
  int64_t offset_ = 0;  // of the old file, carried up to here
  std::string target_;  // host path
};

// Replaces a file's content safely: the new content goes to a temporary file
// beside the target; commit() checks every write, flushes it to disk and
// renames it into place, keeping the old file's permission bits (on Windows
// its hidden and system attributes; a read-only file is not replaced). A failure at
// any point, or destruction without commit(), leaves the old file whole and
// removes the temporary file. A device or a pipe is never replaced: begin()
// fails for it.
//
// The temporary files are named `.tly-new-` and six letters or digits. The
// first begin() into a folder in a run removes those that a stopped run left
// there, but those a journal still needs (keep_temporary()).
class FileReplacer {
 public:
  FileReplacer() = default;
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  // false (error number set) on failure. The new file takes the owner,
  // group and permissions of the file it replaces, or of `like_dos_path`
  // when given (a backup takes its catalogue's).
  bool begin(const std::string& dos_path, const std::string& like_dos_path = std::string());
  bool begun() const { return out_.handle() >= 0; }
  // `line` and its line end (CR LF unless given).
  bool write_line(std::string_view line, std::string_view line_end = "\r\n") {
    return out_.write_line(line, line_end);
  }
  bool write(std::string_view bytes);
  // Before anything is written: the new content is `content`, which the
  // file at `source_dos_path` holds as it is, and the temporary file becomes
  // a hard link to that file (Disk::link) instead of a copy of it; nothing
  // more is written then. Replacing a file by a copy of another costs a
  // rewrite of its blocks, and the file that is replaced frees its own. False
  // (error number set) when the host cannot, or the file no longer holds as
  // much: the replacement is as it was, and the caller writes the content.
  bool become_copy_of(const std::string& source_dos_path, std::string_view content);
  // The new content is made from `source`, the target as it was read: see
  // catch_up().
  void set_source(const SourceRecord& source) { source_ = source; }
  // Before the new content is flushed: compares the target with its source.
  // Bytes another program appended since are added to the new content, and
  // `watch` holds the old file for what comes after (AppendWatch::finish).
  // kRewritten when the target is another file now, is gone, or its first
  // bytes changed (error number EAGAIN): it must not be replaced by a
  // content made from what it held. kFailed (error number set) when it
  // could not be examined. Nothing to do without a source.
  enum class CatchUp { kUnchanged, kAppended, kRewritten, kFailed };
  CatchUp catch_up(AppendWatch* watch, int64_t* appended);
  // false (error number set) on failure; the old file stays. A target that
  // another program rewrote (catch_up) stays as it is (EAGAIN); lines it
  // got meanwhile are carried into the new file.
  bool commit();
  // The bytes that commit() carried from the old file into the new one, and
  // the error number (0: none) of lines that came after the catch-up and
  // could not be added to the new file in place (they stay in the old one).
  int64_t carried_over() const { return carried_over_; }
  int late_lines_error() const { return late_lines_error_; }
  // commit() of several files that need not change together (each stays or
  // goes on its own): their temporary files flushed side by side, then each
  // put in place, then their folders flushed once. The error number of each
  // (0 when it is in place) in `errors`.
  static void commit_side_by_side(const std::vector<FileReplacer*>& files,
                                  std::vector<int>* errors);
  void abort();
  // The host files of a replacement begun: its temporary file and target.
  const std::string& temp_host() const { return temp_host_; }
  const std::string& target_host() const { return target_host_; }

  // Replacing several files as one (see move_prepared_file and
  // flush_folders): prepare() checks every write, flushes the temporary file
  // to disk and closes it with the whole new content (and the old file's
  // permissions), but moves nothing. The replacer then lets go of the file.
  // On failure (error number set) the temporary file is removed and the old
  // file stays.
  struct Prepared {
    std::string temp, target;  // absolute host paths
    int64_t length = 0;        // of the new content
    uint64_t checksum = 0;     // of the new content (Checksum)
    // The temporary file is a hard link to another file (become_copy_of),
    // which another program may still change in place.
    bool copy = false;
  };
  bool prepare(Prepared* prepared);
  // Hands what is held of the new content to the system and has it start
  // writing the file out, so that a batch can have every file on its way
  // before prepare() flushes each in turn; false (error number set) once a
  // write failed, which prepare() then reports too.
  bool write_held();
  // Flushes the temporary files of `files` side by side (see
  // Disk::flush_each), before their prepare(), which then reports a failure.
  static void flush_side_by_side(const std::vector<FileReplacer*>& files);

 private:
  // Ends a failed commit or prepare: the temporary file goes, `err` (or EIO)
  // stays in errno, the result is false.
  bool fail(int err);
  // Checks the writes, flushes the temporary file to disk and closes it
  // (false through fail() on any error).
  bool finish_temporary();
  // Moves the finished temporary file over the target (false through fail()).
  bool put_in_place();
  // The target and its folder, checked as begin() needs them.
  bool find_target(const std::string& dos_path);
  // Opens the temporary file at temp_host_ (made afresh), ready to write.
  bool open_temporary();
  // open_temporary() under a new name beside the target.
  bool open_new_temporary();
  OutputBuffer out_;
  bool linked_ = false;        // become_copy_of() made the temporary file
  int64_t linked_length_ = 0;  // of the content it took
  int flush_error_ = -1;       // of flush_side_by_side(): -1 not flushed yet, 0 done
  Checksum checksum_;
  SourceRecord source_;
  int64_t carried_over_ = 0;
  int late_lines_error_ = 0;
  std::string target_host_, temp_host_;
  std::string like_host_;  // whose owner and permissions the new file takes
};

// Writes `content` as the whole new content of a file through FileReplacer.
bool replace_file(const std::string& dos_path, std::string_view content);

// Moves a temporary file that FileReplacer::prepare() wrote over its target
// (host paths, as prepare() gave them); false (error number set) on failure.
bool move_prepared_file(const std::string& temp_host, const std::string& target_host);
// Moves several (temporary, target) at once, perhaps side by side (see
// Disk::rename_each); the error number of each (0 when it was moved) in
// `errors`. No two may share a target.
void move_prepared_files(const std::vector<std::pair<std::string, std::string>>& moves,
                         std::vector<int>* errors);
// Puts the entries of the folders that hold the given host files on disk
// (see Disk::flush_folder); false (error number set) when the host could not.
bool flush_folders(const std::vector<std::string>& host_paths);
// The length and checksums (Checksum, and FNV-1a for older journals) of a
// host file's content, of its first `most` bytes when `most` is not -1;
// false (error number set) when it cannot be read.
bool file_checksum(const std::string& host_path, int64_t* length, uint64_t* checksum,
                   uint32_t* fnv1a_sum, int64_t most = -1);
// Whether `host_path` names a temporary file of a replacement.
bool is_temporary_name(const std::string& host_path);
// A temporary file that a journal still needs: never removed as left over.
void keep_temporary(const std::string& host_path);
// A move of a journal kept for the next run: its temporary file is kept, and
// begin() refuses both files (EBUSY) until release_from_journal(), so that
// no later job of the run changes what the journal will put in place.
void hold_for_journal(const std::string& temp_host, const std::string& target_host);
void release_from_journal(const std::string& temp_host, const std::string& target_host);
// Left-over temporary files are not removed in this run at all (a journal
// that could not be read may need any of them).
void keep_all_temporaries();
// Starts afresh, as a new run does: nothing kept, no folder cleared up yet.
void reset_temporaries();

}  // namespace platform
