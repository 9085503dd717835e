/*
 * Checks the counting pass on real files: six transfers into three catalogues are counted in one
 * call, the batch is committed, and the catalogues, backups, messages and failures are compared.
 * The transfers are interleaved, so a stop at one catalogue also shows what became of the others.
 * The failure tests put their obstacle in place before counting, since catalogues are read and
 * backups prepared during it. The last test uses the single-transfer function, which logs its
 * messages itself.
 */
#include "logscan/counting.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/replace_batch.h"
#include "e2e_util.h"
#include "logscan/catalogue_pass.h"
#include "platform/errors.h"
#include "platform/file_replacer.h"
#include "unit_test_env.h"

namespace {

using e2e::crlf;

// Three catalogues; six transfers: X, Y, X, Z, X, Y.
class CountingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.write("A/FILES.BBS", crlf({"X.ZIP [05] x"}));
    env_.write("B/FILES.BBS", crlf({"Y.ZIP y"}));
    env_.write("C/FILES.BBS", crlf({"Z.ZIP [1] z"}));
    const char* order[][2] = {{"A", "X.ZIP"}, {"B", "Y.ZIP"}, {"A", "X.ZIP"},
                              {"C", "Z.ZIP"}, {"A", "X.ZIP"}, {"B", "Y.ZIP"}};
    for (const auto& transfer : order) {
      dl_found_rec record;
      record.filesbbs = env_.path(std::string(transfer[0]) + "/FILES.BBS");
      record.path = env_.path(std::string(transfer[0]) + "/") + transfer[1];
      record.area = transfer[0];
      records_.push_back(record);
    }
  }
  // The requests point into records_, so that vector must be complete before this is called and
  // must not grow while they are in use.
  std::vector<CountRequest> requests() const {
    std::vector<CountRequest> out;
    for (const dl_found_rec& record : records_) out.push_back({&record, false});
    return out;
  }
  std::string catalogue(const char* area) const {
    return env_.read(std::string(area) + "/FILES.BBS");
  }
  std::string backup(const char* area) const {
    return env_.read(std::string(area) + "/FILESFILES.SAV");
  }
  // Counts and commits the batch as the log scan does.
  CountOutcome count(const std::vector<CountRequest>& requests) {
    ReplaceBatch batch;
    CountOutcome outcome = rdl_count_downloads(requests, batch);
    std::string failed;
    // The commit runs after a stopped counting too, which puts the transfers before the stop on
    // disk for the tests to compare. A finished commit must leave no journal behind.
    EXPECT_TRUE(batch.commit(env_.path("JOURNAL"), &failed)) << failed;
    EXPECT_FALSE(e2e::exists(env_.path("JOURNAL")));
      return outcome;
  }
  std::vector<std::string> failures(const CountOutcome& outcome) const {
    std::vector<std::string> out;
    for (const HeldMessage& m : outcome.failures)
      out.push_back(std::string(1, m.level) + " " + m.text);
    return out;
  }

  UnitTestEnv env_;
  std::vector<dl_found_rec> records_;
};

TEST_F(CountingTest, EveryCatalogueWrittenOnceWithTheFilesOfAPassPerTransfer) {
  const CountOutcome outcome = count(requests());
  EXPECT_EQ(outcome.counted, 6u);
  ASSERT_EQ(outcome.messages.size(), 6u);
  std::string room;
  // Index 4 is the third transfer of X.ZIP and index 5 the second of Y.ZIP, so the counters are 5
  // + 3 = 8 and, from no counter at all, 0 + 2 = 2.
  EXPECT_EQ(rdl_held_text(outcome.messages[4].back(), records_[4], room),
            "Download [08] X.ZIP <A>");
  EXPECT_EQ(rdl_held_text(outcome.messages[5].back(), records_[5], room),
            "Download [02] Y.ZIP <B>");
  EXPECT_TRUE(outcome.failures.empty());
  EXPECT_EQ(catalogue("A"), crlf({"X.ZIP        [08] x"}));
  // The backup is one transfer behind, not the file as the run found it: A went 5, 6, 7, 8, so 7
  // is kept. C had a single transfer, so its backup is the original line with its spacing
  // unchanged.
  EXPECT_EQ(backup("A"), crlf({"X.ZIP        [07] x"}));
  EXPECT_EQ(catalogue("B"), crlf({"Y.ZIP        [02] y"}));
  EXPECT_EQ(backup("B"), crlf({"Y.ZIP        [01] y"}));
  EXPECT_EQ(catalogue("C"), crlf({"Z.ZIP        [02] z"}));
  EXPECT_EQ(backup("C"), crlf({"Z.ZIP [1] z"}));
  EXPECT_TRUE(env_.messages().empty());  // the caller logs
}

TEST_F(CountingTest, BackupThatCannotBeWrittenStopsAtTheFirstTransferIntoItsCatalogue) {
  // A is replaced before B's backup fails; A then gets the content with the
  // first transfer only.
  e2e::make_dirs(env_.path("B/FILESFILES.SAV"));
  const CountOutcome outcome = count(requests());
  // The first transfer into B is at index 1, so only the one at index 0 counts. The later
  // transfers into A and C are dropped as well, although nothing is wrong with their catalogues.
  EXPECT_EQ(outcome.counted, 1u);
  EXPECT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(failures(outcome),
            (std::vector<std::string>{"- " + env_.path("B/FILESFILES.SAV") + ": Is a directory\n",
                                      "- Error accessing File " + env_.path("B/FILES.BBS")}));
  EXPECT_EQ(catalogue("A"), crlf({"X.ZIP        [06] x"}));
  EXPECT_EQ(backup("A"), crlf({"X.ZIP [05] x"}));
  EXPECT_EQ(catalogue("B"), crlf({"Y.ZIP y"}));
  EXPECT_EQ(catalogue("C"), crlf({"Z.ZIP [1] z"}));
  EXPECT_EQ(backup("C"), "<missing>");
}

// A catalogue that a journal kept for the next run names is not touched
// again in this run: the counting stops before its first transfer.
TEST_F(CountingTest, CatalogueThatAKeptJournalNamesStopsTheCountingBeforeIt) {
  platform::hold_for_journal(env_.path("C/.tly-new-kept01"), env_.path("C/FILES.BBS"));
  const CountOutcome outcome = count(requests());
  platform::reset_temporaries();
  // C is first named at index 3, which leaves X, Y, X as the counted prefix: A goes from 5 to 7
  // and B from no counter to 1.
  EXPECT_EQ(outcome.counted, 3u);
  EXPECT_EQ(failures(outcome),
            (std::vector<std::string>{"- " + env_.path("C/FILES.BBS") + ": " +
                                          platform::error_text(EBUSY) + "\n",
                                      "- Error accessing File " + env_.path("C/FILES.BBS")}));
  EXPECT_EQ(catalogue("A"), crlf({"X.ZIP        [07] x"}));
  EXPECT_EQ(backup("A"), crlf({"X.ZIP        [06] x"}));
  EXPECT_EQ(catalogue("B"), crlf({"Y.ZIP        [01] y"}));
  EXPECT_EQ(backup("B"), crlf({"Y.ZIP y"}));
  EXPECT_EQ(catalogue("C"), crlf({"Z.ZIP [1] z"}));
}

TEST_F(CountingTest, UnreadableCatalogueStopsAtItsFirstTransfer) {
  std::remove(env_.path("B/FILES.BBS").c_str());
  // A directory under the catalogue's name makes the path exist but fail to read.
  e2e::make_dirs(env_.path("B/FILES.BBS"));
  const CountOutcome outcome = count(requests());
  EXPECT_EQ(outcome.counted, 1u);
  EXPECT_EQ(failures(outcome),
            (std::vector<std::string>{"- " + env_.path("B/FILES.BBS") + ": Is a directory\n",
                                      "- Error accessing File " + env_.path("B/FILES.BBS")}));
  EXPECT_EQ(catalogue("A"), crlf({"X.ZIP        [06] x"}));
  EXPECT_EQ(catalogue("C"), crlf({"Z.ZIP [1] z"}));
}

TEST_F(CountingTest, SingleTransferThroughTheCountingPass) {
  EXPECT_EQ(rdl_process_filesbbs(records_[1], 1), 1);
  EXPECT_EQ(catalogue("B"), crlf({"Y.ZIP        [01] y"}));
  EXPECT_EQ(backup("B"), crlf({"Y.ZIP y"}));
  // The second argument, 1, selects the TICed wording of the line.
  EXPECT_EQ(env_.messages(), std::vector<std::string>{": TICed    [01] Y.ZIP <B>"});
  e2e::make_dirs(env_.path("C/FILESFILES.SAV"));
  // The blocked backup gives 0, and the catalogue must keep its old content.
  EXPECT_EQ(rdl_process_filesbbs(records_[3], 0), 0);
  EXPECT_EQ(catalogue("C"), crlf({"Z.ZIP [1] z"}));
}

}  // namespace
