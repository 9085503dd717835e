// The disk: every file operation of the program goes through one Disk, on
// host paths, so that tests can put their own under the whole program (one
// that fails a chosen operation, one that keeps its files in memory and
// forgets what was not flushed when the power fails). The host's own disk
// is the default; only tests change it.
//
// Every call fails by returning -1 or false with the error number set, as
// the host's calls do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace platform {

class Disk {
 public:
  enum class Open {
    kRead,             // an existing file, shared with every other program
    // kRead, and where the host can, no other program opens the file for
    // writing while it is open (it may still be renamed or removed)
    kReadDenyWrite,
    kTruncate,         // an existing file, written from empty
    kAppend,           // an existing file, written at its end
    kCreateTruncate,   // kTruncate, made when missing
    kCreateAppend,     // kAppend, made when missing
    kCreateExclusive,  // a new file; EEXIST when the name is taken
  };

  virtual ~Disk() = default;

  // A handle (0 or more), or -1. A file made by kCreateExclusive gets the
  // permission bits, owner and group of the file `like` when there is one
  // (the owner where the host lets it), else the owner and group of its
  // folder.
  virtual int open(const std::string& path, Open how, const std::string& like = std::string()) = 0;
  // Bytes read, 0 at the end of the file, -1 on failure.
  virtual int64_t read(int handle, char* buffer, size_t size) = 0;
  // Bytes written, possibly fewer than `size` (the caller writes the rest),
  // -1 on failure.
  virtual int64_t write(int handle, const char* data, size_t size) = 0;
  virtual bool seek(int handle, int64_t offset) = 0;
  // Puts the file's content on the disk itself (fsync).
  virtual bool flush(int handle) = 0;
  virtual bool close(int handle) = 0;
  // Puts the folder's entries on the disk itself: the files made, renamed
  // into it or removed from it since its last flush stay or go with a power
  // loss until then.
  virtual bool flush_folder(const std::string& dir) = 0;
  // Renames within one file system; an existing `to` is replaced.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool unlink(const std::string& path) = 0;
  // Makes `to` (which must not exist) a hard link to the file `from`, in
  // the same file system: both then name one content. False (error number
  // set) where the host or the file system has no such names; this one has
  // none (ENOTSUP).
  virtual bool link(const std::string& from, const std::string& to);
  // The file's status (a link followed).
  virtual bool status(const std::string& path, FileStatus* status) = 0;
  // The names in a folder, but `.` and `..`.
  virtual bool list(const std::string& dir, std::vector<std::string>* names) = 0;
  // flush() of each file and flush_folder() of each folder, the error
  // number of each (0 when it succeeded) in `errors`. A host may do them
  // side by side, or flush a whole file system at once: a disk takes many
  // requests at once far faster than one after another. These do them in
  // turn.
  virtual void flush_each(const std::vector<int>& handles, std::vector<int>* errors);
  virtual void flush_each_folder(const std::vector<std::string>& dirs, std::vector<int>* errors);
  // rename() of each (from, to), the error number of each in `errors`. A
  // host may do them side by side: replacing a file frees the old one's
  // blocks, which some file systems hand back to the disk before the rename
  // returns (discard). These do them in turn.
  virtual void rename_each(const std::vector<std::pair<std::string, std::string>>& moves,
                           std::vector<int>* errors);
  // Asks the host to start writing the file's content out now, so that a
  // flush of it later finds it on its way; many files started first and
  // flushed afterwards take far less time than each flushed in turn. The
  // file holds `length` bytes and is to replace the file at `target` (on
  // the same file system; it may not exist). Once a few megabytes were
  // started so, the host may also have the disk keep what it was sent so
  // far, on a background thread: a disk with a cache of its own (a drive's, a
  // virtual machine's host) then has that much less left for the batch's
  // flush. Only a hint: nothing is durable by it, and a host without such
  // calls does nothing.
  virtual void start_writeback(int handle, int64_t length, const std::string& target) {
    (void)handle;
    (void)length;
    (void)target;
  }
  // Whether a file may be renamed over while this program holds it open
  // (POSIX hosts; Windows refuses).
  virtual bool moves_over_open_files() const { return true; }
};

// The disk in use.
Disk& disk();
// The host's own disk.
Disk& host_disk();
// Puts `replacement` under the program (nullptr: the host's own again).
void use_disk(Disk* replacement);

// Writes all of `size` bytes, going on after a short write; false (error
// number set) on failure.
bool write_all(Disk& disk, int handle, const char* data, size_t size);

}  // namespace platform
