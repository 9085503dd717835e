// The number of files the program may hold open at once.
#include <sys/resource.h>

#include <cerrno>
#include <initializer_list>

#include "platform/startup.h"

namespace platform {
void allow_many_open_files() {
  const int saved_errno = errno;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    // The hard limit first; some hosts refuse an unlimited one as the soft
    // limit, or anything above their own bound (macOS: 10,240).
    const rlim_t current = limit.rlim_cur;
    for (const rlim_t wanted : {limit.rlim_max, rlim_t{65536}, rlim_t{10240}, rlim_t{4096}}) {
      if (wanted <= current || wanted > limit.rlim_max) continue;
      limit.rlim_cur = wanted;
      if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) break;
      limit.rlim_cur = current;
    }
  }
  errno = saved_errno;
}

}  // namespace platform
