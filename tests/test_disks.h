// Disks for tests, put under the whole program through platform::use_disk:
// one that fails a chosen operation of a run, and one that keeps the files
// in memory and knows which of them a power loss would keep.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/disk.h"
#include "platform/files.h"

namespace testdisk {

// The host's disk, but operation `fail_at` (counted from 1) of the run
// fails: with EIO, with ENOSPC (operations that write only), or as a short
// write (writes only; half the bytes are taken). Once, or that operation and
// every later one of its kind. Flushes are counted but do not reach the
// host's disk: these tests look at failures, not at durability.
class FaultDisk : public platform::Disk {
 public:
  enum class Fault { kIo, kNoSpace, kShortWrite };
  FaultDisk(Fault fault, bool from_then_on, int64_t fail_at)
      : fault_(fault), from_then_on_(from_then_on), fail_at_(fail_at) {}

  // The operations that the fault can hit so far.
  int64_t points() const { return points_; }
  bool fired() const { return fired_; }

  int open(const std::string& path, Open how, const std::string& like) override;
  int64_t read(int handle, char* buffer, size_t size) override;
  int64_t write(int handle, const char* data, size_t size) override;
  bool seek(int handle, int64_t offset) override;
  bool flush(int handle) override;
  bool close(int handle) override;
  bool flush_folder(const std::string& dir) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool unlink(const std::string& path) override;
  bool link(const std::string& from, const std::string& to) override;
  bool status(const std::string& path, platform::FileStatus* status) override;
  bool list(const std::string& dir, std::vector<std::string>* names) override;

 private:
  // Whether this operation fails; sets the error number when it does.
  bool hit(bool writes, bool is_write = false);
  platform::Disk& host_ = platform::host_disk();
  Fault fault_;
  bool from_then_on_;
  int64_t fail_at_;
  int64_t points_ = 0;
  bool fired_ = false;
  bool short_now_ = false;
};

// The host's disk, but the file at host path `path` fails: its opening with
// `open_error` (0: it opens), else every read from it with `read_error`;
// while the object lives.
class BrokenFile : public platform::Disk {
 public:
  BrokenFile(const std::string& path, int open_error, int read_error)
      : path_(path), open_error_(open_error), read_error_(read_error) {
    platform::use_disk(this);
  }
  ~BrokenFile() override { platform::use_disk(nullptr); }

  int open(const std::string& path, Open how, const std::string& like) override;
  int64_t read(int handle, char* buffer, size_t size) override;
  int64_t write(int handle, const char* data, size_t size) override {
    return host_.write(handle, data, size);
  }
  bool seek(int handle, int64_t offset) override { return host_.seek(handle, offset); }
  bool flush(int handle) override { return host_.flush(handle); }
  bool close(int handle) override;
  bool flush_folder(const std::string& dir) override { return host_.flush_folder(dir); }
  bool rename(const std::string& from, const std::string& to) override {
    return host_.rename(from, to);
  }
  bool unlink(const std::string& path) override { return host_.unlink(path); }
  bool link(const std::string& from, const std::string& to) override {
    return host_.link(from, to);
  }
  bool status(const std::string& path, platform::FileStatus* status) override {
    return host_.status(path, status);
  }
  bool list(const std::string& dir, std::vector<std::string>* names) override {
    return host_.list(dir, names);
  }

 private:
  platform::Disk& host_ = platform::host_disk();
  std::string path_;
  int open_error_, read_error_;
  std::set<int> broken_;
};

// Files in memory, loaded from a host folder. It keeps what a disk keeps
// through a power loss: a file's content as of its last flush, and a
// folder's entries (files made, renamed or removed) as of the folder's last
// flush. power_loss() gives the files a power loss at this moment would
// leave. With `stop_at` set, operation `stop_at` (from 1) does not happen:
// `on_stop` is called instead (it is not to return).
class MemoryDisk : public platform::Disk {
 public:
  // Every file below host folder `root` (all of them on disk already).
  explicit MemoryDisk(const std::string& root);

  void stop_at(int64_t operation, std::function<void()> on_stop) {
    stop_at_ = operation;
    on_stop_ = std::move(on_stop);
  }
  int64_t operations() const { return operations_; }
  // Path below the root -> content, as the disk holds them after a power loss.
  std::map<std::string, std::string> power_loss() const;
  // Writes `files` (as power_loss() gives them) as the only files below the
  // host folder `root`.
  static void write_to(const std::string& root, const std::map<std::string, std::string>& files);

  int open(const std::string& path, Open how, const std::string& like) override;
  int64_t read(int handle, char* buffer, size_t size) override;
  int64_t write(int handle, const char* data, size_t size) override;
  bool seek(int handle, int64_t offset) override;
  bool flush(int handle) override;
  bool close(int handle) override;
  bool flush_folder(const std::string& dir) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool unlink(const std::string& path) override;
  bool link(const std::string& from, const std::string& to) override;
  bool status(const std::string& path, platform::FileStatus* status) override;
  bool list(const std::string& dir, std::vector<std::string>* names) override;

 private:
  struct Node {
    std::string data;    // as the program sees it
    std::string synced;  // as of the last flush
    int64_t mtime = 0, mtime_nanos = 0;
  };
  struct Handle {
    std::shared_ptr<Node> node;
    int64_t position = 0;
    bool append = false;
  };
  struct Folder {
    uint64_t id = 0;
    int64_t mtime = 0, mtime_nanos = 0;
  };
  void step();  // counts an operation; the stop comes here
  std::string normal(const std::string& path) const;
  static std::string parent(const std::string& path);
  void touch_folder(const std::string& dir);
  void touch(Node& node);
  Handle* handle_of(int handle);

  std::string root_, cwd_;
  std::map<std::string, std::shared_ptr<Node>> files_;    // absolute path -> node
  std::map<std::string, std::shared_ptr<Node>> durable_;  // the entries on disk
  std::map<std::string, Folder> folders_;
  std::vector<std::unique_ptr<Handle>> handles_;
  int64_t operations_ = 0;
  int64_t stop_at_ = 0;
  std::function<void()> on_stop_;
  int64_t clock_nanos_ = 0;
};

}  // namespace testdisk
