// Calendar time, with a seam that lets tests fix the clock; the host files
// turn a calendar time into local time.
#include "platform/clock.h"

#include <chrono>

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
