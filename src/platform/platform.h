// The host layer: every file, time, error-text and command access of the
// system goes through here, and only this module includes system headers.
//
// It stands in for the runtime of the platforms the system was made for:
// DOS paths (drive letters, backslashes, names without case) are mapped onto
// the host only here, at the file-access boundary; everywhere else the system
// compares and logs its own DOS texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

// ---------------------------------------------------------------- flavour

// The two programs behave alike but for a few points; this constant, fixed
// when a program is built, tells them apart.
enum class Flavour { Os2, Win32 };
extern const Flavour kBuildFlavour;

// ---------------------------------------------------------------- paths

// Maps a DOS path onto the host. On Windows the DOS path is the host's own
// and is returned as given. On a POSIX host `\` and `/` both separate
// components; a leading `X:` maps to the directory named by TLY_DRIVE_X (or the root);
// each component that does not exist as written is matched without regard
// to ASCII case against its directory (exact match first, else the first in
// byte order). A component that matches nothing is kept as written, so a new
// file is created under the name given. Directory listings and the resolved
// directories of rooted paths are cached (kept current by the directories'
// time stamps, by this layer's own changes and after every command), so a
// lookup into a download folder costs one look at the folder.
std::string host_path(const std::string& dos_path);
// The same, or false (error number set) when a folder on the way could not
// be read, which leaves the file's host name unknown.
bool host_path_checked(const std::string& dos_path, std::string* host_path);

// A text that is the same for every spelling of one file's path and differs
// between files, to tell whether two paths name one file: the host path on a
// POSIX host; on Windows the full path with long names, upper-cased, as the
// file system ignores case.
std::string file_identity(const std::string& dos_path);
// The same, false (error number set) when a folder on the way could not be
// looked at, so that the identity may be that of another spelling.
bool file_identity_checked(const std::string& dos_path, std::string* identity);

// A text that is the same for every spelling of one existing directory
// (relative or absolute, doubled separators, any case, through links) and
// differs between directories; empty when `dos_dir` names no directory
// (error number ENOENT or ENOTDIR) or cannot be examined (another error
// number). On a POSIX host the device and inode; on Windows as file_identity.
std::string directory_identity(const std::string& dos_dir);

// The pieces of a path by the rule of the runtime's `_splitpath`: drive is
// the letter and colon when the colon is the second character; dir runs up to
// and including the last `\` or `/`; ext is the rest from its last dot; fname
// lies between.
struct SplitPath {
  std::string drive, dir, fname, ext;
};
SplitPath _splitpath(const std::string& path);
// Where the file name (name and extension) of `path` begins by the same
// rule: behind the drive and the last separator. What stands before it is
// drive + dir. For the log scan, which needs these parts of every transfer.
size_t file_name_start(std::string_view path);

// ---------------------------------------------------------------- errors

// The current error number of the last failed call (errno).
int last_error();
void set_last_error(int err);
// The host's text for an error number.
std::string error_text(int err);
// `prefix`, ": " and the system's text for the current error number. The
// Windows build ends the text with a line feed and leaves out ": " when the
// prefix is empty.
std::string _strerror(const std::string& prefix);
std::string format_strerror(const std::string& prefix, const std::string& text, Flavour flavour);

// ---------------------------------------------------------------- memory

// Asks the allocator to keep what the program frees for its next use: a log
// scan frees and allocates again a part's worth of transfers, and memory
// given back to the system is cleared anew, page by page, when it returns.
// The heap is also backed by large pages where the host offers them
// (Linux's transparent huge pages): a log scan fills tens of megabytes of
// fresh memory, and each 4 kB page of it costs a fault of its own.
void keep_freed_memory();

// Raises the number of files the program may hold open to what the host
// allows: a batch holds every catalogue's new content and backup open until
// all are flushed, hundreds of files where a POSIX host's usual soft limit
// is 1,024.
void allow_many_open_files();

// ---------------------------------------------------------------- time

// Calendar time in seconds since 1970-01-01 00:00:00 UTC; never behind the
// time stamp of a file written before.
int64_t now();
struct LocalTime {
  int year;   // full year, e.g. 2026
  int month;  // 1-12
  int day;    // 1-31
  int hour, minute, second;
};
LocalTime local_time(int64_t t);
LocalTime local_now();
// Clock seam for tests: a fixed calendar time, or the real clock when unset.
void set_test_clock(int64_t t);
void clear_test_clock();

// ---------------------------------------------------------------- file status

struct FileStatus {
  int64_t size = 0;
  int64_t mtime = 0;  // seconds since 1970
  bool is_directory = false;
  bool is_regular = false;      // neither a directory nor a device or pipe
  int64_t mtime_nanos = 0;      // the part of the time below a second
  uint64_t device = 0, id = 0;  // one file's identity on the host (0 when none)
};
// false (and the error number set) when the file cannot be examined.
bool file_stat(const std::string& dos_path, FileStatus* status);
bool file_exists(const std::string& dos_path);
// Deletes a file; false (error number set) on failure.
bool file_unlink(const std::string& dos_path);
// Renames within the host; false (error number set) on failure.
bool file_rename(const std::string& from_dos, const std::string& to_dos);

// ---------------------------------------------------------------- text files

// Reads a text file line by line. A line ends with CR LF or a lone LF (a lone
// CR is an ordinary byte); a byte 26 that is the very last byte of the file is
// not part of its text; a last line without a line end is a line. Lines of any
// length are read whole.
class TextReader {
 public:
  TextReader() = default;
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens for reading; false (error number set) on failure. Every open lets
  // other programs go on reading and writing the file (on Windows also
  // renaming or deleting it), which is what the shared open of a log needs.
  bool open(const std::string& dos_path);
  bool open_shared(const std::string& dos_path) { return open(dos_path); }
  bool is_open() const { return handle_ >= 0; }
  // The next line without its line end; false at the end of the file.
  // `had_line_end` tells whether a line end closed the line.
  bool read_line(std::string& line, bool* had_line_end = nullptr);
  // The same, without a copy where it can: `line` shows the reader's own
  // bytes and stays valid until the next read or the close.
  bool read_line_view(std::string_view* line, bool* had_line_end = nullptr) {
    // A line that lies whole in the buffer, the common case, is shown where
    // it is: catalogues and logs are read line by line.
    const char* start = buffer_.data() + begin_;
    const void* line_feed = begin_ < end_ ? std::memchr(start, '\n', end_ - begin_) : nullptr;
    if (line_feed == nullptr) return read_line_view_otherwise(line, had_line_end);
    size_t length = static_cast<size_t>(static_cast<const char*>(line_feed) - start);
    begin_ += length + 1;
    consumed_ += static_cast<int64_t>(length + 1);
    if (length > 0 && start[length - 1] == '\r') --length;
    *line = std::string_view(start, length);
    if (had_line_end != nullptr) *had_line_end = true;
    return true;
  }
  // Appends every byte not read yet to `text`, as it is in the file (line
  // ends and an end-of-file mark included); false when a read failed.
  bool read_rest(std::string* text);
  // Back to the first byte.
  bool rewind();
  // Bytes consumed so far.
  int64_t position() const { return consumed_; }
  // false once a read failed (error number kept in error()); the reader then
  // behaves as at the end of the file.
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  void close();

 private:
  bool fill();
  bool read_line_view_otherwise(std::string_view* line, bool* had_line_end);
  int handle_ = -1;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;  // unread bytes of buffer_
  std::string spilled_;         // a line that runs over the end of buffer_
  int64_t consumed_ = 0;
  int error_ = 0;
};

// The bytes written to a file, in blocks, so that the first failure sticks:
// once a write failed every later one fails with the same error number, and
// a writer's caller can check once, at the end. It also keeps the length of
// everything written. Shared by TextWriter and FileReplacer.
class Checksum;

class OutputBuffer {
 public:
  // With `checksum`, every byte written out is added to it.
  void start(int handle, Checksum* checksum = nullptr);
  bool write(std::string_view bytes) {
    // A small piece with room in the block, the common case, is only
    // copied: writers call this for every line and every line end.
    if (bytes.size() < kGatheredPiece && used_ + bytes.size() < kBlockSize && block_ &&
        error_ == 0 && handle_ >= 0) {
      std::memcpy(block_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      length_ += static_cast<int64_t>(bytes.size());
      return true;
    }
    return write_otherwise(bytes);
  }
  // `line` and CR LF, gathered as one piece where they fit.
  bool write_line(std::string_view line) {
    if (line.size() + 2 < kGatheredPiece && used_ + line.size() + 2 < kBlockSize && block_ &&
        error_ == 0 && handle_ >= 0) {
      char* out = block_.get() + used_;
      if (!line.empty()) std::memcpy(out, line.data(), line.size());
      out[line.size()] = '\r';
      out[line.size() + 1] = '\n';
      used_ += line.size() + 2;
      length_ += static_cast<int64_t>(line.size() + 2);
      return true;
    }
    return write(line) && write("\r\n");
  }
  // Writes out what is held; false (error number set) once anything failed.
  bool drain();
  // drain(), and the block given back for the next writer: a batch keeps
  // hundreds of files open until it commits.
  bool release();
  // Ends with `err` (or EIO) as the failure.
  void fail(int err);
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  int handle() const { return handle_; }
  int64_t length() const { return length_; }

 private:
  // Pieces below this size are gathered into blocks of kBlockSize; a larger
  // one goes out as it is rather than through a copy.
  static constexpr size_t kBlockSize = 64 * 1024;
  static constexpr size_t kGatheredPiece = 8 * 1024;
  bool write_otherwise(std::string_view bytes);

  int handle_ = -1;
  Checksum* checksum_ = nullptr;
  std::unique_ptr<char[]> block_;  // taken at the first write
  size_t used_ = 0;                // bytes held in block_
  int error_ = 0;
  int64_t length_ = 0;
};

// A 64-bit checksum of a content, taken eight bytes at a time so that it
// costs little beside writing the bytes: a journal tells by it that a
// temporary file holds what was written to it. The same bytes give the same
// sum however they are split into add() calls.
class Checksum {
 public:
  void add(std::string_view bytes);
  uint64_t value() const;

 private:
  uint64_t sum_ = 0x9E3779B97F4A7C15u;
  uint64_t tail_ = 0;  // the bytes of an unfinished word
  unsigned tail_size_ = 0;
};

// The 32-bit FNV-1a checksum of `bytes`, going on from `sum`: the journals
// of older runs recorded it.
constexpr uint32_t kFnv1aStart = 2166136261u;
uint32_t fnv1a(std::string_view bytes, uint32_t sum = kFnv1aStart);

// Writes a text file: every line is ended with CR LF. `ok()` and `close()`
// report whether every write (and the close) succeeded.
class TextWriter {
 public:
  enum class Mode { kTruncate, kAppend };
  TextWriter() = default;
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  bool open(const std::string& dos_path, Mode mode);
  bool is_open() const { return out_.handle() >= 0; }
  bool write_line(std::string_view line);  // line + CR LF
  bool write(std::string_view bytes);      // bytes as they are
  bool flush();                            // what is held handed to the system
  bool ok() const { return ok_ && out_.ok(); }
  // Closes; true when every write and the close succeeded (error number set
  // otherwise).
  bool close();

 private:
  // close(); `give_back` hands the block on to the next writer (not at the
  // program's end, when the writers still open are destroyed last).
  bool finish(bool give_back);

  OutputBuffer out_;
  bool ok_ = true;
  int error_ = 0;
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

  bool begin(const std::string& dos_path);  // false (error number set) on failure
  bool begun() const { return out_.handle() >= 0; }
  // begin(), the temporary file being the named file `temp_dos_path` (made
  // afresh; a file there goes first) where that lies in the target's own
  // folder, so that the rename that puts the new content in place also
  // takes that file away; `*through` tells whether it does, else this is
  // begin(). On failure `*failed_dos_path` names the file that failed.
  bool begin_through(const std::string& dos_path, const std::string& temp_dos_path, bool* through,
                     std::string* failed_dos_path);
  bool write_line(std::string_view line) { return out_.write_line(line); }  // line + CR LF
  bool write(std::string_view bytes);
  // Before anything is written: the new content is `content`, which the
  // file at `source_dos_path` holds as it is, and the temporary file becomes
  // a second name of that file (Disk::link) instead of a copy of it; nothing
  // more is written then. Replacing a file by a copy of another costs a
  // rewrite of its blocks, and the file that is replaced frees its own. False
  // (error number set) when the host cannot, or the file no longer holds as
  // much: the replacement is as it was, and the caller writes the content.
  bool become_copy_of(const std::string& source_dos_path, std::string_view content);
  bool commit();  // false (error number set) on failure; the old file stays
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
    // The temporary file is a second name of another file (become_copy_of),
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
  std::string target_host_, temp_host_;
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
// host file's content; false (error number set) when it cannot be read.
bool file_checksum(const std::string& host_path, int64_t* length, uint64_t* checksum,
                   uint32_t* fnv1a_sum);
// Whether `host_path` names a temporary file of a replacement.
bool is_temporary_name(const std::string& host_path);
// A temporary file that a journal still needs: never removed as left over.
void keep_temporary(const std::string& host_path);
// Left-over temporary files are not removed in this run at all (a journal
// that could not be read may need any of them).
void keep_all_temporaries();
// Starts afresh, as a new run does: nothing kept, no folder cleared up yet.
void reset_temporaries();

// ---------------------------------------------------------------- binary files

// Unbuffered-style binary access for the BBS's area file, its file index and
// the timestamp file.
class BinaryFile {
 public:
  BinaryFile() = default;
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  bool open_read(const std::string& dos_path);  // false (error number set)
  bool is_open() const { return handle_ >= 0; }
  // Reads up to `n` bytes; returns how many were read (fewer only at the
  // end of the file or on a read error, see ok()).
  size_t read(void* buffer, size_t n);
  bool seek(int64_t offset);
  int64_t tell() const;
  int64_t size() const;
  bool at_end() const;  // position at or past the end of the file
  // false once a read failed (error number kept in error()).
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  void close();

 private:
  int handle_ = -1;
  int64_t position_ = 0;
  int64_t size_ = 0;
  int error_ = 0;
};

// ---------------------------------------------------------------- console, commands

// Writes `line` and a line feed to standard output (buffered; see
// console_flush()). A status line on the same screen is cleared first.
void console_line(std::string_view line);
// Hands the buffered console lines to the system.
void console_flush();
// Has standard output that goes to a file or a pipe (a batch's log) written
// in large blocks; a terminal keeps its lines as they come. Before the first
// console line.
void buffer_console();

// Whether standard error is a terminal that a person watches (not cron, not
// a pipe, not a file).
bool stderr_is_terminal();
// The host's answer, without the test seam.
bool stderr_is_tty();
// Whether standard output is a terminal, as the host tells.
bool stdout_is_tty();
// Test seam: stderr_is_terminal() gives `yes` until cleared.
void set_test_terminal(bool yes);
void clear_test_terminal();
// Writes `text` on standard error over the status line written before
// (carriage return, the text, blanks over the rest of the old one), without a
// line end; an empty text clears the line.
void status_line(std::string_view text);
// Runs a command through the host's command interpreter and waits for it;
// returns its raw status.
int run_command(const std::string& command);

}  // namespace platform
