// The host's own disk on a POSIX host: file descriptors for handles, every
// call retried when a signal interrupts it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/statfs.h>
#endif
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/disk.h"
#include "platform/files.h"

namespace platform {
namespace {

int open_flags(Disk::Open how) {
  switch (how) {
    case Disk::Open::kRead:
    case Disk::Open::kReadDenyWrite:  // no share modes here
      return O_RDONLY;
    case Disk::Open::kTruncate:
      return O_WRONLY | O_TRUNC;
    case Disk::Open::kAppend:
      return O_WRONLY | O_APPEND;
    case Disk::Open::kCreateTruncate:
      return O_WRONLY | O_TRUNC | O_CREAT;
    case Disk::Open::kCreateAppend:
      return O_WRONLY | O_APPEND | O_CREAT;
    case Disk::Open::kCreateExclusive:
      return O_WRONLY | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

// Runs `job` for 0 .. count-1 on up to `most_threads` threads side by side;
// each index's result goes to its own place, so the threads share nothing
// but the next index.
void side_by_side(size_t count, const std::function<void(size_t)>& job, size_t most_threads = 8) {
  const size_t threads = std::min(count, most_threads);
  if (threads <= 1) {
    for (size_t at = 0; at < count; ++at) job(at);
    return;
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t at; (at = next++) < count;) job(at);
  };
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < threads; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads, the same work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

#ifdef __linux__
// syncfs reports the write errors of the file system's files only from
// Linux 5.8 on; before, it could report success over a lost write.
bool whole_flush_reports_errors() {
  static const bool reports = [] {
    struct utsname host;
    int major = 0;
    int minor = 0;
    if (::uname(&host) != 0 || std::sscanf(host.release, "%d.%d", &major, &minor) != 2)
      return false;
    return major > 5 || (major == 5 && minor >= 8);
  }();
  return reports;
}

// The local file systems whose syncfs writes every dirty file and commits
// their journal with a cache flush of the disk, folders' changes included.
// A network or FUSE file system may pass it over: its files are flushed one
// by one.
bool whole_flush_is_durable(int handle) {
  struct statfs fs;
  if (::fstatfs(handle, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // XFS
    case 0x9123683EUL:  // Btrfs
      return true;
    default:
      return false;
  }
}

// What waits to be written to any disk, from the kernel's counters (Dirty
// and Writeback, in bytes); false when they cannot be read.
bool unwritten_bytes(uint64_t* bytes) {
  const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text(8192, '\0');
  const ssize_t got = ::read(fd, &text[0], text.size());
  ::close(fd);
  if (got <= 0) return false;
  text.resize(static_cast<size_t>(got));
  *bytes = 0;
  for (const char* key : {"\nDirty:", "\nWriteback:"}) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return false;
    *bytes += std::strtoull(text.c_str() + at + std::strlen(key), nullptr, 10) * 1024;
  }
  return true;
}

// The whole file system of `handle` put on the disk, where that counts.
bool flush_whole_file_system(int handle) {
  return whole_flush_is_durable(handle) && ::syncfs(handle) == 0;
}
#else
// Other hosts have no such flush.
bool whole_flush_reports_errors() {
  return false;
}
bool unwritten_bytes(uint64_t*) {
  return false;
}
bool flush_whole_file_system(int) {
  return false;
}
#endif

// Many files of one file system are put on the disk by one flush of the
// whole file system (syncfs) where that is as durable as flushing each: each
// file's own flush makes the file system commit its journal once per file.
// The whole flush also writes out what other programs left unwritten, so it
// is taken only while that is little beside the batch's own bytes.
// `devices` holds the file system of each of `items` (fewer when one could
// not be told: then none is flushed whole), `whole` flushes the whole file
// system of an item.
// The indexes of the items left to flush one by one come back: those of a
// file system with few of them, of one whose whole flush does not count or
// failed (their own flushes tell which failed), and all of them on other
// hosts.
std::vector<size_t> flush_file_systems(const std::vector<size_t>& items,
                                       const std::vector<uint64_t>& devices, uint64_t own_bytes,
                                       const std::function<bool(size_t)>& whole) {
  constexpr size_t kFewestForWholeFlush = 8;
  constexpr uint64_t kOthersUnwritten = 16 * 1024 * 1024;
  uint64_t unwritten = 0;
  if (items.size() < kFewestForWholeFlush || devices.size() != items.size() ||
      !whole_flush_reports_errors() || !unwritten_bytes(&unwritten) ||
      unwritten > own_bytes + kOthersUnwritten)
    return items;
  std::vector<std::pair<uint64_t, size_t>> by_device;
  for (size_t i = 0; i < items.size(); ++i) by_device.emplace_back(devices[i], items[i]);
  std::stable_sort(by_device.begin(), by_device.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<size_t> left;
  for (size_t first = 0; first < by_device.size();) {
    size_t end = first;
    while (end < by_device.size() && by_device[end].first == by_device[first].first) ++end;
    const bool flushed = end - first >= kFewestForWholeFlush && whole(by_device[first].second);
    if (!flushed)
      for (size_t at = first; at < end; ++at) left.push_back(by_device[at].second);
    first = end;
  }
  return left;
}

#ifdef __linux__
// The flushes of the disk's own cache asked for on a background thread
// while a batch is written out (see Disk::start_writeback): one after every
// kBytesBetween bytes started, one at a time. The flush of a file that the
// batch leaves as it is (the one a new file is to replace) writes nothing
// of its own and ends with the disk's cache flush, which takes along
// everything sent to the disk before it.
class CacheFlushes {
 public:
  ~CacheFlushes() {
    if (thread_.joinable()) thread_.join();
  }

  void started(int64_t bytes, const std::string& unchanged_file) {
    std::lock_guard<std::mutex> lock(mutex_);
    since_ += bytes;
    if (since_ < kBytesBetween || flushing_) return;
    // A new file replaces none: the next one that does is taken. What
    // another program may have put there meanwhile is opened without
    // waiting (a pipe), and only a regular file is flushed.
    const int fd = ::open(unchanged_file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return;
    }
    since_ = 0;
    if (thread_.joinable()) thread_.join();  // done already
    try {
      thread_ = std::thread([this, fd] {
        ::fdatasync(fd);
        ::close(fd);
        std::lock_guard<std::mutex> done(mutex_);
        flushing_ = false;
      });
      flushing_ = true;
    } catch (const std::system_error&) {
      ::close(fd);  // no thread: the batch's own flush does it all
    }
  }

 private:
  static constexpr int64_t kBytesBetween = 4 * 1024 * 1024;
  std::mutex mutex_;
  std::thread thread_;
  int64_t since_ = 0;
  bool flushing_ = false;
};
#endif

// The files whose owner a replacement could not take, for the log.
std::vector<OwnerNotKept>& owners_not_kept() {
  static std::vector<OwnerNotKept> files;
  return files;
}

void note_owner_not_kept(const std::string& path, const struct stat& st) {
  static std::set<std::string> noted;
  if (noted.insert(path).second)
    owners_not_kept().push_back(
        {path, static_cast<uint32_t>(st.st_uid), static_cast<uint32_t>(st.st_gid)});
}

class PosixDisk : public Disk {
 public:
  int open(const std::string& path, Open how, const std::string& like) override {
    const mode_t mode = how == Open::kCreateExclusive ? 0600 : 0666;
    int fd;
    do {
      fd = ::open(path.c_str(), open_flags(how) | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 || how != Open::kCreateExclusive) return fd;
    // The replacement of a file keeps its owner, group and permissions (the
    // BBS, running as its own user, must still read and append to a
    // catalogue that a nightly job run as root replaced); a new file gets
    // the owner and group of its folder and the usual permissions. Where
    // the owner may not be set, the permissions still are.
    struct stat st;
    mode_t wanted;
    const bool like_file = !like.empty() && ::stat(like.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (like_file) {
      wanted = st.st_mode & 07777;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      wanted = 0666 & ~mask;
    }
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (like_file || ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0) {
      if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
          ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        if (errno != EPERM) {
          const int err = errno;
          ::close(fd);
          ::unlink(path.c_str());
          errno = err;
          return -1;
        }
        // Not root: the group still where the run belongs to it, and the
        // sysop told that the owner is lost.
        if (st.st_gid != ::getegid()) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        note_owner_not_kept(like_file ? like : (folder.empty() ? "." : folder), st);
      }
    }
    if (::fchmod(fd, wanted) != 0) {
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      errno = err;
      return -1;
    }
    return fd;
  }

  int64_t read(int handle, char* buffer, size_t size) override {
    ssize_t n;
    do {
      n = ::read(handle, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  int64_t write(int handle, const char* data, size_t size) override {
    ssize_t n;
    do {
      n = ::write(handle, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  bool seek(int handle, int64_t offset) override {
    return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) >= 0;
  }

  bool flush(int handle) override { return ::fsync(handle) == 0; }

  bool close(int handle) override {
    // The descriptor is gone even when close reports an error.
    return ::close(handle) == 0 || errno == EINTR;
  }

  bool flush_folder(const std::string& dir) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
  }

  void start_writeback(int handle, int64_t length, const std::string& target) override {
#ifdef __linux__
    const int saved_errno = errno;
    ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
    cache_flushes_.started(length, target);
    errno = saved_errno;
#else
    (void)handle;
    (void)length;
    (void)target;
#endif
  }

  void flush_each(const std::vector<int>& handles, std::vector<int>* errors) override {
    errors->assign(handles.size(), 0);
    std::vector<size_t> items;
    std::vector<uint64_t> devices;
    uint64_t own_bytes = 0;
    for (size_t at = 0; at < handles.size(); ++at) {
      if (handles[at] < 0) continue;
      items.push_back(at);
      struct stat st;
      if (::fstat(handles[at], &st) == 0) {
        devices.push_back(static_cast<uint64_t>(st.st_dev));
        own_bytes += static_cast<uint64_t>(st.st_size);
      }
    }
    const std::vector<size_t> left = flush_file_systems(
        items, devices, own_bytes, [&](size_t at) { return flush_whole_file_system(handles[at]); });
    side_by_side(left.size(), [&](size_t at) {
      if (::fsync(handles[left[at]]) != 0) (*errors)[left[at]] = errno;
    });
  }

  void flush_each_folder(const std::vector<std::string>& dirs, std::vector<int>* errors) override {
    errors->assign(dirs.size(), 0);
    std::vector<size_t> items;
    std::vector<uint64_t> devices;
    for (size_t at = 0; at < dirs.size(); ++at) {
      items.push_back(at);
      struct stat st;
      if (::stat(dirs[at].c_str(), &st) == 0) devices.push_back(static_cast<uint64_t>(st.st_dev));
    }
    const std::vector<size_t> left = flush_file_systems(items, devices, 0, [&](size_t at) {
      const int fd = ::open(dirs[at].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return false;
      const bool flushed = flush_whole_file_system(fd);
      ::close(fd);
      return flushed;
    });
    side_by_side(left.size(), [&](size_t at) {
      if (!PosixDisk::flush_folder(dirs[left[at]])) (*errors)[left[at]] = errno;
    });
  }

  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  void rename_each(const std::vector<std::pair<std::string, std::string>>& moves,
                   std::vector<int>* errors) override {
    errors->assign(moves.size(), 0);
    // The renames within one folder, which wait for one another's lock of
    // it, in turn; the folders side by side.
    std::map<std::string, std::vector<size_t>> by_folder;
    for (size_t at = 0; at < moves.size(); ++at) {
      const std::string& to = moves[at].second;
      by_folder[to.substr(0, to.find_last_of('/') + 1)].push_back(at);
    }
    std::vector<const std::vector<size_t>*> folders;
    for (const auto& folder : by_folder) folders.push_back(&folder.second);
    // A rename that replaces a file waits while the old file's blocks are
    // handed back (discard, one file at a time on each thread); the disk
    // takes many such requests at once.
    constexpr size_t kMostRenaming = 32;
    side_by_side(
        folders.size(),
        [&](size_t folder) {
          for (size_t at : *folders[folder]) {
            if (::rename(moves[at].first.c_str(), moves[at].second.c_str()) != 0)
              (*errors)[at] = errno;
          }
        },
        kMostRenaming);
  }

  bool unlink(const std::string& path) override {
    return ::unlink(path.c_str()) == 0;
  }

  bool link(const std::string& from, const std::string& to) override {
    // A symbolic link at `from` is followed: the name goes to its file.
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }

  bool status(const std::string& path, FileStatus* status) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    status->size = static_cast<int64_t>(st.st_size);
    status->mtime = static_cast<int64_t>(st.st_mtime);
#ifdef __APPLE__
    status->mtime_nanos = st.st_mtimespec.tv_nsec;
#else
    status->mtime_nanos = st.st_mtim.tv_nsec;
#endif
    status->is_directory = S_ISDIR(st.st_mode);
    status->is_regular = S_ISREG(st.st_mode);
    status->device = static_cast<uint64_t>(st.st_dev);
    status->id = static_cast<uint64_t>(st.st_ino);
    return true;
  }

  bool list(const std::string& dir, std::vector<std::string>* names) override {
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr) return false;
    names->clear();
    errno = 0;
    while (dirent* entry = ::readdir(handle)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names->push_back(name);
    }
    const int err = errno;
    ::closedir(handle);
    errno = err;
    return err == 0;
  }

 private:
#ifdef __linux__
  CacheFlushes cache_flushes_;
#endif
};

}  // namespace

std::vector<OwnerNotKept> take_owners_not_kept() {
  std::vector<OwnerNotKept> files;
  files.swap(owners_not_kept());
  return files;
}

Disk& host_disk() {
  static PosixDisk disk;
  return disk;
}

}  // namespace platform
