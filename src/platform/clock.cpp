// Calendar time, with a seam that lets tests fix the clock; the host files
// turn a calendar time into local time.
#include "platform/clock.h"

#include <chrono>
#ifndef _WIN32
#include <time.h>
#endif

namespace platform {
namespace {

bool test_clock_set = false;
int64_t test_clock_value = 0;

}  // namespace

int64_t now() {
  if (test_clock_set) return test_clock_value;
  // The fine clock, not time(): the coarse clock behind time() can still
  // show the last second when a file written just before already carries
  // the next one (file systems may stamp with the fine clock), and a
  // catalogue written earlier in the run would look newer than the run.
#ifndef _WIN32
  // The C library's own call, which a 32-bit build with 64-bit time makes
  // with 64-bit seconds; the static C++ library of such a target (Debian
  // 12's armhf) may keep 32-bit ones behind its system_clock, which end in
  // 2038.
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) == 0) return static_cast<int64_t>(ts.tv_sec);
#endif
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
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
