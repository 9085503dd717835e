// The host's own disk on a POSIX host: file descriptors for handles, every
// call retried when a signal interrupts it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/disk.h"

namespace platform {
namespace {

int open_flags(Disk::Open how) {
  switch (how) {
    case Disk::Open::kRead:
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

// Runs `job` for 0 .. count-1 on a few threads side by side; each index's
// result goes to its own place, so the threads share nothing but the next
// index.
void side_by_side(size_t count, const std::function<void(size_t)>& job) {
  constexpr size_t kMostThreads = 8;
  const size_t threads = std::min(count, kMostThreads);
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

class PosixDisk : public Disk {
 public:
  int open(const std::string& path, Open how, const std::string& like) override {
    const mode_t mode = how == Open::kCreateExclusive ? 0600 : 0666;
    int fd;
    do {
      fd = ::open(path.c_str(), open_flags(how) | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 || how != Open::kCreateExclusive) return fd;
    // The replacement of a file keeps its permissions; a new one gets the
    // usual ones.
    struct stat st;
    mode_t wanted;
    if (!like.empty() && ::stat(like.c_str(), &st) == 0) {
      wanted = st.st_mode & 07777;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      wanted = 0666 & ~mask;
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

  void start_writeback(int handle) override {
#ifdef __linux__
    const int saved_errno = errno;
    ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
    errno = saved_errno;
#else
    (void)handle;
#endif
  }

  std::function<void()> start_beside(const std::function<void()>& work) override {
    std::shared_ptr<std::thread> thread;
    try {
      thread = std::make_shared<std::thread>(work);
    } catch (const std::system_error&) {
      return Disk::start_beside(work);  // no thread: the same work, at once
    }
    return [thread] {
      if (thread->joinable()) thread->join();
    };
  }

  void flush_each(const std::vector<int>& handles, std::vector<int>* errors) override {
    errors->assign(handles.size(), 0);
    side_by_side(handles.size(), [&](size_t at) {
      if (::fsync(handles[at]) != 0) (*errors)[at] = errno;
    });
  }

  void flush_each_folder(const std::vector<std::string>& dirs, std::vector<int>* errors) override {
    errors->assign(dirs.size(), 0);
    side_by_side(dirs.size(), [&](size_t at) {
      if (!PosixDisk::flush_folder(dirs[at])) (*errors)[at] = errno;
    });
  }

  bool rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }

  bool unlink(const std::string& path) override {
    return ::unlink(path.c_str()) == 0;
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
};

}  // namespace

Disk& host_disk() {
  static PosixDisk disk;
  return disk;
}

}  // namespace platform
