#include "update/area_walk.h"

#include <gtest/gtest.h>

#include "platform/flavour.h"

namespace {

using platform::Flavour;

struct ChangeCase {
  int64_t mtime;
  int32_t last_run;
  int os2;    // expected for the OS/2 program
  int win32;  // expected for the Windows program
};

TEST(UpdCatalogueChanged, StrictlyLaterCountsUnsignedOnOs2AndSignedOnWin32) {
  const int32_t before_2038 = 2000000000;
  const int64_t after_2038 = 2200000000LL;  // negative as a signed 32-bit value
  const ChangeCase cases[] = {
      {1000, 1000, 0, 0},                                     // equal times: unchanged
      {1001, 1000, 1, 1},                                     // one second later
      {999, 1000, 0, 0},                                      // earlier
      {1, 0, 1, 1},                                           // empty timestamp file reads 0
      {after_2038, before_2038, 1, 0},                        // catalogue from 2038 on
      {before_2038, static_cast<int32_t>(after_2038), 0, 1},  // last run from 2038 on
      {after_2038, static_cast<int32_t>(after_2038), 0, 0},
  };
  for (const ChangeCase& c : cases) {
    EXPECT_EQ(c.os2, upd_catalogue_changed(c.mtime, c.last_run, Flavour::Os2))
        << c.mtime << " vs " << c.last_run;
    EXPECT_EQ(c.win32, upd_catalogue_changed(c.mtime, c.last_run, Flavour::Win32))
        << c.mtime << " vs " << c.last_run;
  }
}

}  // namespace
