// Local time on a POSIX host.
#include <time.h>

#include "platform/clock.h"

namespace platform {

LocalTime local_time(int64_t t) {
  const time_t calendar = static_cast<time_t>(t);
  struct tm broken {};
  if (localtime_r(&calendar, &broken) == nullptr) {
    // Out of the host's range: the epoch rather than garbage.
    return LocalTime{1970, 1, 1, 0, 0, 0};
  }
  return LocalTime{broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday,
                   broken.tm_hour,        broken.tm_min,     broken.tm_sec};
}

}  // namespace platform
