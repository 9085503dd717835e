#include "logscan/dispatch.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "fixtures/fixtures.h"
#include "unit_test_env.h"

namespace {

using fixtures::area_v2_record;

LogTransfer transfer_of(const std::string& path) {
  LogTransfer transfer;
  transfer.record.path = path;
  return transfer;
}

std::string notes_of(const DispatchedTransfer& decision) {
  std::string text;
  for (const HeldMessage& note : decision.notes) text += note.text + "\n";
  return text;
}

}  // namespace

// Files of one folder that is no area's, found by the file index: each gets
// the area the index gives its own name, not the one the folder's first file
// got.
TEST(DispatchTransfers, FilesOfOneFolderFoundByTheIndexKeepTheirOwnAreas) {
  UnitTestEnv env;
  AREA_DAT_V = env.write("AREA.DAT", area_v2_record("Index area", "c:\\idx\\", "") +
                                         area_v2_record("Cat area", "C:\\CAT\\", "C:\\CAT\\L.BBS"));
  MAXFILES_V = env.write("MAXFILES.IDX",
                         fixtures::idx_record("A.ZIP", 0) + fixtures::idx_record("B.ZIP", 1));
  SEEK_MAX_V = "1";
  std::vector<LogTransfer> transfers = {transfer_of("X:\\ELSE\\A.ZIP"),
                                        transfer_of("X:\\ELSE\\B.ZIP"),
                                        transfer_of("X:\\ELSE\\A.ZIP")};
  const std::vector<DispatchedTransfer> decisions = rdl_dispatch_transfers(transfers);
  ASSERT_EQ(decisions.size(), 3u);
  // Neither catalogue exists here: the note names the area's path.
  EXPECT_NE(notes_of(decisions[0]).find("Path c:\\idx\\ not valid"), std::string::npos);
  EXPECT_NE(notes_of(decisions[1]).find("Path C:\\CAT\\ not valid"), std::string::npos)
      << notes_of(decisions[1]);
  EXPECT_NE(notes_of(decisions[2]).find("Path c:\\idx\\ not valid"), std::string::npos);
}
