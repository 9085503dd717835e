// The run's lock on a POSIX host: flock on each file, which the kernel drops
// with the process. Unlike a record lock (fcntl), closing another descriptor
// of the same file, as reading it does, keeps it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/run_lock.h"

namespace platform {

bool RunLock::try_all(const std::vector<std::string>& host_paths, std::string* busy_path) {
  // Each file once, in the order of their identities, so that two runs ask
  // in the same order.
  std::vector<std::pair<std::pair<dev_t, ino_t>, int>> files;
  std::vector<std::string> names;
  for (const std::string& path : host_paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) continue;  // a file that is not there needs no lock
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      continue;
    }
    const auto identity = std::make_pair(st.st_dev, st.st_ino);
    const bool known = std::any_of(files.begin(), files.end(),
                                   [&](const auto& file) { return file.first == identity; });
    if (known) {
      ::close(fd);
      continue;
    }
    files.emplace_back(identity, fd);
    names.push_back(path);
  }
  std::vector<size_t> order(files.size());
  for (size_t at = 0; at < order.size(); ++at) order[at] = at;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return files[a].first < files[b].first; });
  bool all = true;
  for (size_t at : order) {
    int result;
    do {
      result = ::flock(files[at].second, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) continue;
    // A file system without such locks gives no protection, and no reason
    // to stop the run either.
    if (errno != EWOULDBLOCK) continue;
    *busy_path = names[at];
    all = false;
    break;
  }
  for (const auto& file : files) {
    if (all) {
      handles_.push_back(file.second);
    } else {
      ::close(file.second);  // what was taken goes with the descriptor
    }
  }
  return all;
}

void RunLock::release() {
  for (intptr_t handle : handles_) ::close(static_cast<int>(handle));
  handles_.clear();
}

}  // namespace platform
