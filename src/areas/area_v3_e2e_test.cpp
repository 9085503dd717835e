// The OS/2 program reads the 3.xx area file when MAX_VERSION is 3; the
// Windows program reads no area file then.
#include <gtest/gtest.h>

#include "e2e_util.h"
#include "fixtures/fixtures.h"

namespace {

TEST(AreaDatV3Program, OnlyTheOs2ProgramReadsThe3xxAreaFile) {
  e2e::TempDir dir;
  e2e::write_file(dir.file("tly.cfg"), e2e::crlf({"MAX_VERSION 3", "AREA_DAT FAREA.DAT"}));
  // "One" has two override records and "Two" a 72-byte header, so finding both areas depends on
  // the record lengths being worked out correctly.
  e2e::write_file(dir.file("FAREA.DAT"), fixtures::area_v3_file({{"One", "C:\\ONE\\", "", 2},
                                                                 {"Two", "C:\\TWO\\", "", 0, 72}}));
  struct {
    std::string program;
    std::vector<std::string> expected;
  } cases[] = {
      {e2e::tly2_exe(), {"+ Reading Maximus V3.xx-File FAREA.DAT", "+ Found 2 fileareas"}},
      {e2e::tly32_exe(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // Emptied before each run, so that lines of the first program cannot pass for lines of the
    // second.
    e2e::write_file(dir.file("TLY.LOG"), "");
    EXPECT_EQ(e2e::run(c.program, {}, dir.path()).status, 1);
    // Only the reader's own lines are kept; an empty list for the Windows program means that it
    // logged neither the reading nor a count.
    std::vector<std::string> area_messages;
    for (const std::string& m : e2e::log_messages(e2e::read_file(dir.file("TLY.LOG"))))
      if (m.find("Maximus") != std::string::npos || m.find("fileareas") != std::string::npos)
        area_messages.push_back(m);
    EXPECT_EQ(area_messages, c.expected);
  }
}

}  // namespace
