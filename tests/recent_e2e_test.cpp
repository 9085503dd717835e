// A list of the last day, written by the real programs on New Year's Day:
// the counting run writes the statistics lines of December's downloads with
// the new year, and the list still counts them in December.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e_util.h"
#include "fixtures/fixtures.h"

namespace {

TEST(RecentE2E, NewYearsDayListCountsDecembersDownloads) {
  TLY_SKIP_WITHOUT_FAKETIME();
  e2e::TempDir dir;
  e2e::write_file(dir.file("AREA.DAT"), fixtures::area_v2_record("Utilities", "F:\\files\\", ""));
  e2e::write_file(dir.file("files/FILES.BBS"),
                  e2e::crlf({"OLD.ZIP      [40] All-time favourite", "NEW.ZIP      [01] Brand new",
                             "TOOL.ZIP     [05] A tool"}));
  for (const char* name : {"OLD.ZIP", "NEW.ZIP", "TOOL.ZIP"}) {
    e2e::write_file(dir.file(std::string("files/") + name), "data");
  }
  // Counted before: three days ago, and 23 hours 50 minutes ago.
  e2e::write_file(dir.file("DL.STA"), e2e::crlf({"126 12 29 10 00 00 4 OLD.ZIP Utilities",
                                                 "126 12 31 00 40 00 4 TOOL.ZIP Utilities"}));
  e2e::write_file(dir.file("MAX.LOG"),
                  e2e::crlf({"+ 31 Dec 23:41:00 MAX  DL-Z: F:\\files\\NEW.ZIP",
                             "+ 31 Dec 23:52:10 MAX  DL-Z: F:\\files\\NEW.ZIP",
                             "+ 01 Jan 00:05:00 MAX  DL-Z: F:\\files\\TOOL.ZIP"}));
  e2e::write_file(
      dir.file("tly.cfg"),
      e2e::crlf({"TLY_LOGFILE TLY.LOG", "LOGFILE MAX.LOG", "SNAPSHOT MAX.SNP", "DL_STATS DL.STA",
                 "BESTDL_FILE DAY.TXT", "BESTDL_FORM TEXT", "BESTDL_DAYS 1", "MIN_TLY_COUNT 1",
                 "FIRST_LIST_HEAD $NUMDOWNLOADS$ downloads in $NUMDAYS$ day(s)",
                 "LIST_BODY $TOPNUM$ $TOPNAME$ $TOPTLY$ $TOPDESC$"}));
  // The programs run under faketime, which is preloaded: a sanitized build
  // must accept its runtime coming second.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  const e2e::RunResult result = e2e::run(
      "/usr/bin/faketime", {"-f", "2027-01-01 00:30:00", e2e::tly32_exe(), "-m", "-b"}, dir.path(),
      {{"TLY_DRIVE_F", dir.path()}, {"ASAN_OPTIONS", options + "verify_asan_link_order=0"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(e2e::lines_of(e2e::read_file(dir.file("DL.STA"))).back(),
            "127 01 01 00 05 00 4 TOOL.ZIP Utilities");
  EXPECT_EQ(e2e::read_file(dir.file("DAY.TXT")),
            e2e::crlf({"4 downloads in 1 day(s)", "1 NEW.ZIP 2 Brand new", "2 TOOL.ZIP 2 A tool"}));
}

}  // namespace
