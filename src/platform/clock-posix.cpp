// Calendar and local time, with a seam that lets tests fix the clock.
#include <time.h>

#include "platform/platform.h"

namespace platform {
namespace {

bool test_clock_set = false;
int64_t test_clock_value = 0;

}  // namespace

int64_t now() {
  if (test_clock_set) return test_clock_value;
  return static_cast<int64_t>(::time(nullptr));
}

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

LocalTime local_now() {
  return local_time(now());
}

void set_test_clock(int64_t t) {
  test_clock_set = true;
  test_clock_value = t;
}

void clear_test_clock() {
  test_clock_set = false;
}

}  // namespace platform
