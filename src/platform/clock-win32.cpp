// Local time on Windows, with the runtime's 64-bit time (the time zone from
// TZ when it is set, else from the system).
#include <time.h>

#include "platform/clock.h"

namespace platform {

LocalTime local_time(int64_t t) {
  const __time64_t calendar = static_cast<__time64_t>(t);
  struct tm broken {};
  if (_localtime64_s(&broken, &calendar) != 0) {
    // Out of the runtime's range: the epoch rather than garbage.
    return LocalTime{1970, 1, 1, 0, 0, 0};
  }
  return LocalTime{broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday,
                   broken.tm_hour,        broken.tm_min,     broken.tm_sec};
}

}  // namespace platform
