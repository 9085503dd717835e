#include "common/replace_batch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "e2e_util.h"
#include "platform/checksum.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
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
  platform::FileReplacer::Prepared prepare(const std::string& name, const std::string& content) {
    platform::FileReplacer file;
    EXPECT_TRUE(file.begin(env_.path(name)));
    file.write(content);
    platform::FileReplacer::Prepared prepared;
    EXPECT_TRUE(file.prepare(&prepared));
    EXPECT_EQ(prepared.target, env_.path(name));
    platform::Checksum checksum;
    checksum.add(content);
    EXPECT_EQ(prepared.length, static_cast<int64_t>(content.size()));
    EXPECT_EQ(prepared.checksum, checksum.value());
    return prepared;
  }
  // A journal of `moves` (temporary file, target below the test directory),
  // each with the length and checksum of `content` when it is given.
  struct JournalMove {
    std::string temp, target;
    const char* content;
    bool copy = false;  // a hard link of a catalogue (a backup)
  };
  // With `fnv1a` the checksums are those of older runs.
  std::string journal_of(const std::vector<JournalMove>& moves, bool fnv1a = false) {
    std::string text = "TLY replacement journal\r\n";
    for (const JournalMove& move : moves) {
      if (move.content != nullptr) {
        platform::Checksum checksum;
        checksum.add(move.content);
        char check[64];
        if (fnv1a) {
          std::snprintf(check, sizeof check, "%zu %08x", std::strlen(move.content),
                        static_cast<unsigned>(platform::fnv1a(move.content)));
        } else {
          std::snprintf(check, sizeof check, "%zu %016llx", std::strlen(move.content),
                        static_cast<unsigned long long>(checksum.value()));
        }
        text += std::string(check) + (move.copy ? " copy" : "") + "\r\n";
      }
      text += move.temp + "\r\n" + env_.path(move.target) + "\r\n";
    }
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
  // The catalogue was moved before the stop, the snapshot was not. Journals
  // of older runs have FNV-1a checksums or none.
  enum { kChecked, kFnv1a, kUnchecked };
  for (const int kind : {kChecked, kFnv1a, kUnchecked}) {
    SCOPED_TRACE(kind);
    const bool checked = kind != kUnchecked;
    const std::string moved = env_.path("A/.tly-new-gone");
    const std::string snap = prepare("SNAP", "new snap\r\n").temp;
    env_.write("A/FILES.BBS", "new a\r\n");
    env_.write("SNAP.JNL", journal_of({{moved, "A/FILES.BBS", checked ? "new a\r\n" : nullptr},
                                       {snap, "SNAP", checked ? "new snap\r\n" : nullptr}},
                                      kind == kFnv1a));
    EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 1);
    EXPECT_EQ(env_.read("A/FILES.BBS"), "new a\r\n");
    EXPECT_EQ(env_.read("SNAP"), "new snap\r\n");
    EXPECT_FALSE(e2e::exists(env_.path("SNAP.JNL")));
    EXPECT_FALSE(e2e::exists(snap));
    EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 1);  // nothing left to do
    env_.write("SNAP", "old snap\r\n");
  }
}

TEST_F(ReplaceBatchTest, JournalThatIsNotCompleteIsKeptAndTouchesNothing) {
  const std::string temp = prepare("A/FILES.BBS", "new a\r\n").temp;
  std::string text = journal_of({{temp, "A/FILES.BBS", "new a\r\n"}});
  env_.write("SNAP.JNL", text.substr(0, text.size() - 5));  // no END
  EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 0);
  EXPECT_EQ(env_.read("A/FILES.BBS"), "old a\r\n");
  EXPECT_TRUE(e2e::exists(env_.path("SNAP.JNL")));
  EXPECT_NE(env_.messages().back().find("cannot be read"), std::string::npos);
}

TEST_F(ReplaceBatchTest, TemporaryFileThatLostItsContentIsNeverMovedIn) {
  // The file system lost what the stopped run wrote: one temporary file is
  // cut short, the other holds something else of the same length.
  const struct {
    const char* name;
    const char* on_disk;
  } cases[] = {{"cut", "new"}, {"changed", "NEW A\r\n"}};
  for (const auto& c : cases)
    for (const bool fnv1a : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fnv1a ? ", FNV-1a" : ""));
      const platform::FileReplacer::Prepared a = prepare("A/FILES.BBS", "new a\r\n");
      const platform::FileReplacer::Prepared snap = prepare("SNAP", "new snap\r\n");
      e2e::write_file(a.temp, c.on_disk);
      env_.write("SNAP.JNL", journal_of({{a.temp, "A/FILES.BBS", "new a\r\n"},
                                         {snap.temp, "SNAP", "new snap\r\n"}},
                                        fnv1a));
      EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 0);
      EXPECT_EQ(env_.read("A/FILES.BBS"), "old a\r\n");
      EXPECT_EQ(env_.read("SNAP"), "old snap\r\n");
      EXPECT_TRUE(e2e::exists(env_.path("SNAP.JNL")));
      EXPECT_TRUE(e2e::exists(a.temp));
      EXPECT_NE(env_.messages().back().find("could not be completed"), std::string::npos);
      std::filesystem::remove(env_.path("SNAP.JNL"));
      platform::reset_temporaries();  // as the next run starts
    }
}

// A backup made a hard link of its catalogue shares the catalogue's
// content until the catalogue is replaced: a program that appended to the
// catalogue in place before the stop changed the backup's temporary file
// too. It goes in as it is; the catalogue and the snapshot are checked as
// ever.
TEST_F(ReplaceBatchTest, BackupThatIsASecondNameOfItsCatalogueGoesInAsItIs) {
  const platform::FileReplacer::Prepared a = prepare("A/FILES.BBS", "new a\r\n");
  const platform::FileReplacer::Prepared snap = prepare("SNAP", "new snap\r\n");
  env_.write("A/FILES.BBS", "old a\r\nan upload\r\n");
  const std::string backup = env_.path("A/.tly-new-backup");
  ASSERT_EQ(0, ::link(env_.path("A/FILES.BBS").c_str(), backup.c_str()));
  JournalMove backup_move{backup, "A/FILESFILES.SAV", "old a\r\n"};
  backup_move.copy = true;
  env_.write("SNAP.JNL", journal_of({backup_move,
                                     {a.temp, "A/FILES.BBS", "new a\r\n"},
                                     {snap.temp, "SNAP", "new snap\r\n"}}));
  EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 1);
  EXPECT_EQ(env_.read("A/FILESFILES.SAV"), "old a\r\nan upload\r\n");
  EXPECT_EQ(env_.read("A/FILES.BBS"), "new a\r\n");
  EXPECT_EQ(env_.read("SNAP"), "new snap\r\n");
  EXPECT_FALSE(e2e::exists(env_.path("SNAP.JNL")));
  EXPECT_FALSE(e2e::exists(backup));
}

TEST_F(ReplaceBatchTest, NewFileMadeAgainAfterItsMoveLeavesTheJournalCompletable) {
  // A journal that a stop kept names A's new file, which was moved over the
  // catalogue; a later batch made the new file again, with its own content,
  // before the stop. The catalogue holds what the journal recorded.
  const std::string new_file = env_.write("A/FILESFILES.NEW", "newer a\r\n");
  env_.write("A/FILES.BBS", "new a\r\n");
  const std::string snap = prepare("SNAP", "new snap\r\n").temp;
  env_.write("SNAP.JNL",
             journal_of({{new_file, "A/FILES.BBS", "new a\r\n"}, {snap, "SNAP", "new snap\r\n"}}));
  EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 1);
  EXPECT_EQ(env_.read("A/FILES.BBS"), "new a\r\n");
  EXPECT_EQ(env_.read("A/FILESFILES.NEW"), "newer a\r\n");
  EXPECT_EQ(env_.read("SNAP"), "new snap\r\n");
  EXPECT_FALSE(e2e::exists(env_.path("SNAP.JNL")));
}

TEST_F(ReplaceBatchTest, TemporaryFilesOfAStoppedRunGoButThoseAKeptJournalNames) {
  // A stopped run left two temporary files in B; a journal that cannot be
  // completed (its file does not hold what it recorded) names one of them.
  env_.write("B/FILES.BBS", "old b\r\n");
  const std::string stale = env_.write("B/.tly-new-stale1", "left over");
  const std::string named = env_.write("B/.tly-new-named1", "new b, damaged");
  env_.write("SNAP.JNL", journal_of({{named, "B/FILES.BBS", "new b\r\n"}}));
  EXPECT_EQ(uti_roll_forward(env_.path("SNAP.JNL")), 0);

  // Nothing in this run replaces what the kept journal will put in place.
  EXPECT_FALSE(platform::replace_file(env_.path("B/FILES.BBS"), "newer b\r\n"));
  EXPECT_EQ(platform::last_error(), EBUSY);
  EXPECT_EQ(env_.read("B/FILES.BBS"), "old b\r\n");
  EXPECT_TRUE(e2e::exists(stale));

  // The first replacement into B in this run clears B up.
  ASSERT_TRUE(platform::replace_file(env_.path("B/OTHER.BBS"), "other\r\n"));
  EXPECT_FALSE(e2e::exists(stale));
  EXPECT_TRUE(e2e::exists(named));
}

}  // namespace
