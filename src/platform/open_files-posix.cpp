// The number of files the program may hold open at once.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

#include "platform/startup.h"

namespace platform {
namespace {

// Descriptors a batch's held files may reach before the table must grow
// again: two per catalogue of a few thousand areas.
constexpr rlim_t kDescriptorsAhead = 4096;

// The host's table of open files grows in steps as more are opened. A step
// taken while other threads run waits until every processor has passed a
// quiet point (Linux: a read-copy-update grace period, often several
// milliseconds), and a batch opens its files while threads write them. Grown
// now, while the program has one thread, it costs a copy of a few kilobytes.
void grow_descriptor_table(rlim_t limit) {
  if (limit == RLIM_INFINITY || limit > kDescriptorsAhead) limit = kDescriptorsAhead;
  if (limit < 2) return;
  const int source = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (source < 0) return;
  const int highest = ::fcntl(source, F_DUPFD_CLOEXEC, static_cast<int>(limit - 1));
  if (highest >= 0) ::close(highest);
  ::close(source);
}

}  // namespace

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
    grow_descriptor_table(limit.rlim_cur);
  }
  errno = saved_errno;
}

}  // namespace platform
