#include "common/replace_batch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_util.h"
#include "platform/platform.h"
#include "unit_test_env.h"

namespace {

// Two files with old content, and the temporary files a batch prepares for
// them, as a run leaves them when it is stopped after writing its journal.
class ReplaceBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.write("A/FILES.BBS", "old a\r\n");
    env_.write("SNAP", "old snap\r\n");
  }
  std::string prepare(const std::string& name, const std::string& content) {
    platform::FileReplacer file;
    EXPECT_TRUE(file.begin(env_.path(name)));
    file.write(content);
    std::string temp, target;
    EXPECT_TRUE(file.prepare(&temp, &target));
    EXPECT_EQ(target, env_.path(name));
    return temp;
  }
  std::string journal_of(const std::vector<std::pair<std::string, std::string>>& moves) {
    std::string text = "TLY replacement journal\r\n";
    for (const auto& move : moves) text += move.first + "\r\n" + env_.path(move.second) + "\r\n";
    return text + "END\r\n";
  }
  UnitTestEnv env_;
};

TEST_F(ReplaceBatchTest, CommitReplacesEveryFileAndLeavesNoJournal) {
  ReplaceBatch batch;
  ASSERT_TRUE(batch.add(env_.path("A/FILES.BBS"), "new a\r\n"));
  ASSERT_TRUE(batch.add(env_.path("SNAP"), "new snap\r\n"));
  std::string failed;
  EXPECT_TRUE(batch.commit(env_.path("SNAP.JNL"), &failed));
  EXPECT_EQ(env_.read("A/FILES.BBS"), "new a\r\n");
  EXPECT_EQ(env_.read("SNAP"), "new snap\r\n");
  EXPECT_FALSE(e2e::exists(env_.path("SNAP.JNL")));
}

TEST_F(ReplaceBatchTest, FailureBeforeTheJournalChangesNothing) {
  e2e::make_dirs(env_.path("SNAP.JNL"));
  ReplaceBatch batch;
  ASSERT_TRUE(batch.add(env_.path("A/FILES.BBS"), "new a\r\n"));
  ASSERT_TRUE(batch.add(env_.path("SNAP"), "new snap\r\n"));
  std::string failed;
  EXPECT_FALSE(batch.commit(env_.path("SNAP.JNL"), &failed));
  EXPECT_EQ(failed, env_.path("SNAP.JNL"));
  EXPECT_EQ(env_.read("A/FILES.BBS"), "old a\r\n");
  EXPECT_EQ(env_.read("SNAP"), "old snap\r\n");
  size_t files = 0;  // no temporary file left behind
  for (const auto& entry : std::filesystem::directory_iterator(env_.path("A"))) {
    EXPECT_EQ(entry.path().filename(), "FILES.BBS");
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(ReplaceBatchTest, RollForwardCompletesTheMovesAStoppedRunLeft) {
  // The catalogue was moved before the stop, the snapshot was not.
  const std::string moved = env_.path("A/.tly-new-gone");
  const std::string snap = prepare("SNAP", "new snap\r\n");
  env_.write("A/FILES.BBS", "new a\r\n");
  env_.write("SNAP.JNL", journal_of({{moved, "A/FILES.BBS"}, {snap, "SNAP"}}));
  EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 1);
  EXPECT_EQ(env_.read("A/FILES.BBS"), "new a\r\n");
  EXPECT_EQ(env_.read("SNAP"), "new snap\r\n");
  EXPECT_FALSE(e2e::exists(env_.path("SNAP.JNL")));
  EXPECT_FALSE(e2e::exists(snap));
  EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 1);  // nothing left to do
}

TEST_F(ReplaceBatchTest, JournalThatIsNotCompleteIsKeptAndTouchesNothing) {
  const std::string temp = prepare("A/FILES.BBS", "new a\r\n");
  std::string text = journal_of({{temp, "A/FILES.BBS"}});
  env_.write("SNAP.JNL", text.substr(0, text.size() - 5));  // no END
  EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 0);
  EXPECT_EQ(env_.read("A/FILES.BBS"), "old a\r\n");
  EXPECT_TRUE(e2e::exists(env_.path("SNAP.JNL")));
  EXPECT_NE(env_.messages().back().find("cannot be read"), std::string::npos);
}

}  // namespace
