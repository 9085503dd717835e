// The number of files the program may hold open at once.
#include <sys/resource.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

void allow_many_open_files() {
  const int saved_errno = errno;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      // Some hosts refuse an unlimited hard limit as the soft one.
      limit.rlim_cur = 65536;
      if (limit.rlim_cur < limit.rlim_max) ::setrlimit(RLIMIT_NOFILE, &limit);
    }
  }
  errno = saved_errno;
}

}  // namespace platform
