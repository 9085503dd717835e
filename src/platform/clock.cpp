// Calendar time, with a seam that lets tests fix the clock; the host files
// turn a calendar time into local time.
#include <ctime>

#include "platform/platform.h"

namespace platform {
namespace {

bool test_clock_set = false;
int64_t test_clock_value = 0;

}  // namespace

int64_t now() {
  if (test_clock_set) return test_clock_value;
  return static_cast<int64_t>(std::time(nullptr));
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
