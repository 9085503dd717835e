#include "toplist/top_table.h"

#include <gtest/gtest.h>

namespace {

class TopTableTest : public ::testing::Test {
 protected:
  // The configuration is global, so it is reset before and after each test. Position 0 is unused
  // and TOP_TEN is 4, which leaves records 5 to 8 as spare room.
  void SetUp() override {
    tly_reset_config();
    TLY_LOGFILE_V = "0";
    TOP_TEN_V = "4";
    table.assign(4 + 5, dl_entry{});
  }
  void TearDown() override { tly_reset_config(); }

  void offer(const std::string& name, int32_t count) { check_for_top(name, count, "", table); }
  std::string names() const {
    std::string out;
    // Reads the records directly, so an unfilled position shows as ":0 " instead of being hidden
    // by the bounds check.
    for (int k = 1; k <= 4; ++k) out += table[k].name + ":" + std::to_string(table[k].count) + " ";
    return out;
  }
  std::vector<dl_entry> table;
};

TEST_F(TopTableTest, OrderTiesAndDropOut) {
  offer("A.ZIP", 5);
  offer("B.ZIP", 9);
  offer("C.ZIP", 5);  // a tie goes below the file read first
  offer("D.ZIP", 0);  // zero never enters
  offer("E.ZIP", -3);
  EXPECT_EQ(names(), "B.ZIP:9 A.ZIP:5 C.ZIP:5 :0 ");
  offer("F.ZIP", 7);  // table full now: the last position drops out
  EXPECT_EQ(names(), "B.ZIP:9 F.ZIP:7 A.ZIP:5 C.ZIP:5 ");
  offer("G.ZIP", 5);  // ties with the last position: not taken
  EXPECT_EQ(names(), "B.ZIP:9 F.ZIP:7 A.ZIP:5 C.ZIP:5 ");
  offer("H.ZIP", 6);  // only the last position is below: it is replaced
  EXPECT_EQ(names(), "B.ZIP:9 F.ZIP:7 H.ZIP:6 A.ZIP:5 ");
  offer("I.ZIP", 2147483647);
  EXPECT_EQ(names(), "I.ZIP:2147483647 B.ZIP:9 F.ZIP:7 H.ZIP:6 ");
  for (size_t k = 5; k < table.size(); ++k) EXPECT_EQ(table[k].count, 0) << k;
}

TEST_F(TopTableTest, PositionsOutsideTheTableReadEmpty) {
  offer("A.ZIP", 5);
  EXPECT_EQ(tly_table_position(table, 1).name, "A.ZIP");
  EXPECT_EQ(tly_table_position(table, 0).count, 0);
  EXPECT_EQ(tly_table_position(table, 5).count, 0);
  EXPECT_EQ(tly_table_position(table, 1000000).name, "");
  TOP_TEN_V = "99";  // a TOP_TEN beyond the table's room stays inside it
  offer("B.ZIP", 1);
  EXPECT_EQ(tly_table_position(table, 1000).count, 0);
}

TEST_F(TopTableTest, DescriptionsAreCutCleanedAndBracketDoubled) {
  struct Case {
    std::string max_tlylen, description, expected;
    int32_t brackets;
  };
  const std::string sixty = "[23456789012345678901234567890123456789012345678901234567890";
  // Cutting comes before doubling: a MAX_TLYLEN of 2 leaves 54 characters, and the one bracket
  // makes the result 55 long.
  const Case cases[] = {
      {"2", sixty, "[" + sixty.substr(0, 54), 1},
      {"2", "a[b]", "a[[b]", 1},
      {"2", "[[x", "[[[[x", 2},  // every '[' doubled, a run included
      {"2", "[[[[", std::string(8, '['), 4},
      {"2", "tab\there\x1b[1m bell\a", "tab here [[1m bell ", 1},
      {"2", "del\x7f too", "del  too", 0},
      {"2", "\xE4\xF8 high bytes stay", "\xE4\xF8 high bytes stay", 0},
      {"60", sixty, "[" + sixty, 1},  // a negative room: not cut
      {"-2147483648", sixty, "[" + sixty, 1},
      {"99999999999", sixty, "[" + sixty, 1},
      {"56", sixty, "", 0},
  };
  for (const Case& c : cases) {
    MAX_TLYLEN_V = c.max_tlylen;
    // Starts at -1 so that a result of 0 proves the count was written.
    int32_t brackets = -1;
    EXPECT_EQ(tly_prepare_description(c.description, brackets), c.expected) << c.description;
    EXPECT_EQ(brackets, c.brackets) << c.description;
  }
}

TEST_F(TopTableTest, OfferedEntryCarriesThePreparedDescription) {
  // The name as the catalogue spells it: the BBS on this host shows it so.
  check_for_top("Foo.zip", 3, "a [x] \x01", table);
  EXPECT_EQ(table[1].name, "Foo.zip");
  EXPECT_EQ(table[1].desc, "a [[x]  ");
  EXPECT_EQ(table[1].bracket_count, 1);
}

}  // namespace
