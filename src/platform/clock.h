// The host layer: the calendar clock, local time and the clock seam for tests.
#pragma once

#include <cstdint>

namespace platform {

// Calendar time in seconds since 1970-01-01 00:00:00 UTC; never behind the
// time stamp of a file written before.
int64_t now();
struct LocalTime {
  int year;   // full year, e.g. 2026
  int month;  // 1-12
  int day;    // 1-31
  int hour, minute, second;
};
LocalTime local_time(int64_t t);
LocalTime local_now();
// Clock seam for tests: a fixed calendar time, or the real clock when unset.
void set_test_clock(int64_t t);
void clear_test_clock();

}  // namespace platform
