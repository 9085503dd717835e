// Safe replacement of a file on a POSIX host: the new content goes to a
// temporary file in the target's directory and is renamed over the target
// only when all of it is on disk, so a failure or a crash leaves either the
// old or the new content.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <set>
#include <vector>

#include "platform/host_fs.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The file a symbolic link leads to, so that replacing keeps the link.
std::string follow_link(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::vector<char> resolved(PATH_MAX + 1);
  if (realpath(path.c_str(), resolved.data()) == nullptr) return path;
  return resolved.data();
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> cwd(PATH_MAX + 1);
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return path;
  const std::string dir = cwd.data();
  return (dir == "/" ? dir : dir + "/") + path;
}

mode_t permissions_for(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The directory entry of a rename reaches the disk only with its directory.
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the new content is in place either way
  ::close(fd);
}

}  // namespace

bool FileReplacer::begin(const std::string& dos_path) {
  abort();
  target_host_ = follow_link(host_path(dos_path));
  struct stat st;
  if (stat(target_host_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // A device or a pipe cannot be replaced by a file without being lost.
  if (stat(target_host_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  const std::string dir = host::parent_directory(target_host_);
  std::string pattern = (dir == "/" ? dir : dir + "/") + ".tly-new-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  host::prepare_change(pattern);
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  temp_host_ = name.data();
  host::note_created(temp_host_);
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int err = errno;
    ::close(fd);
    abort();
    errno = err;
    return false;
  }
  ok_ = true;
  error_ = 0;
  return true;
}

bool FileReplacer::finish_temporary(bool sync) {
  if (file_ == nullptr) return fail(ok_ ? EBADF : error_);
  if (!ok_) return fail(error_);
  if (std::fflush(file_) != 0) return fail(errno);
  const int fd = fileno(file_);
  if (sync && ::fsync(fd) != 0) return fail(errno);
  if (::fchmod(fd, permissions_for(target_host_)) != 0) return fail(errno);
  const int close_result = std::fclose(file_);
  file_ = nullptr;
  if (close_result != 0) return fail(errno);
  return true;
}

bool FileReplacer::commit() {
  if (!finish_temporary(true)) return false;
  host::prepare_change(target_host_);
  if (::rename(temp_host_.c_str(), target_host_.c_str()) != 0) return fail(errno);
  host::note_removed(temp_host_);
  host::note_created(target_host_);
  temp_host_.clear();
  sync_directory(host::parent_directory(target_host_));
  return true;
}

bool FileReplacer::prepare(std::string* temp_host, std::string* target_host) {
  if (!finish_temporary(false)) return false;
  *temp_host = absolute(temp_host_);
  *target_host = absolute(target_host_);
  // The file is the caller's now: the replacer no longer removes it.
  temp_host_.clear();
  return true;
}

bool move_prepared_file(const std::string& temp_host, const std::string& target_host) {
  host::prepare_change(target_host);
  if (::rename(temp_host.c_str(), target_host.c_str()) != 0) return false;
  host::note_removed(temp_host);
  host::note_created(target_host);
  return true;
}

bool flush_to_disk(const std::vector<std::string>& host_paths) {
  std::set<std::string> directories;
  for (const std::string& path : host_paths) directories.insert(host::parent_directory(path));
#ifdef __linux__
  // One flush per file system writes the files and the directories' entries
  // together, instead of one flush for each file and each directory.
  std::set<dev_t> flushed;
  for (const std::string& dir : directories) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && flushed.insert(st.st_dev).second) ok = ::syncfs(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
      errno = err;
      return false;
    }
  }
  return true;
#else
  for (const std::string& path : host_paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
      errno = err;
      return false;
    }
  }
  for (const std::string& dir : directories) sync_directory(dir);
  return true;
#endif
}

void FileReplacer::abort() {
  const int saved_errno = errno;
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_host_.empty()) {
    host::prepare_change(temp_host_);
    if (::unlink(temp_host_.c_str()) == 0) host::note_removed(temp_host_);
  }
  temp_host_.clear();
  errno = saved_errno;
}

}  // namespace platform
