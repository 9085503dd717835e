/*
 * Checks the text helpers and the string list against fixed inputs. Where a test runs over a
 * table, a failure prints the input of its row. The blanks test and the list test carry one object
 * through several steps instead, so the order of their lines matters.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include "common/strlist.h"

TEST(TextTest, BlanksAndCase) {
  // The byte 0xE4 is no letter from a to z and has to come through the upper-casing unchanged.
  std::string s = "files.bbs \xE4";
  uti_strupr(s);
  EXPECT_EQ(s, "FILES.BBS \xE4");

  s = "   A B  ";
  uti_dellblank(s);
  EXPECT_EQ(s, "A B  ");
  uti_delrblank(s);
  EXPECT_EQ(s, "A B");
  // Nothing but blanks: the search finds no last character to keep, and the whole string has to
  // go.
  s = "   ";
  uti_delrblank(s);
  EXPECT_EQ(s, "");
  s = "\tA";
  uti_dellblank(s);
  EXPECT_EQ(s, "\tA");
}

TEST(TextTest, StripComments) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"TOP_TEN 20 % twenty", "TOP_TEN 20 "},
      {"A 'it''s 5%' B", "A 'it''s 5%' B"},
      {"A \"x' % y", "A \"x' "},  // the two quote kinds share one state
      {"EXEC_LINE echo '100%' done", "EXEC_LINE echo '100%' done"},
      {"no comment", "no comment"},
      {"%all", ""},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    uti_strip_comments(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(TextTest, BracketsAreAllDoubled) {
  struct Case {
    std::string in, out;
    int count;
  } cases[] = {
      {"a[b]", "a[[b]", 1},
      {"[[x", "[[[[x", 2},
      {"[[[[", "[[[[[[[[", 4},
      {"none", "none", 0},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    // Starts at a value the function cannot produce, so the row without brackets proves that count
    // is set to 0.
    int count = -1;
    uti_repl_brackets(s, count);
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(count, c.count) << c.in;
  }
}

TEST(TextTest, NumbersReadAndWritten) {
  EXPECT_EQ(uti_itoa(-12), "-12");
  EXPECT_EQ(uti_itoa(0), "0");
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"15", 15},
      {"  -7x", -7},
      {"+3", 3},
      {"abc", 0},
      {"", 0},
      {" 7 ", 7},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"\t12", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(uti_atoi(c.text), c.value) << c.text;
}

TEST(StrListTest, AppendWalkDeleteKill) {
  StrList<std::string> list;
  std::string buffer = "A";
  uti_add_to_list(list, buffer);
  buffer = "B";  // the element holds its own copy
  uti_add_to_list(list, buffer);
  uti_add_to_list(list, std::string("C"));
  EXPECT_EQ(*list.current(), "C");
  list.rewind();
  std::string walked;
  for (; list.current(); list.next()) walked += *list.current();
  EXPECT_EQ(walked, "ABC");

  list.akt = 1;  // delete "B": the cursor goes back to "A"
  EXPECT_TRUE(uti_delete_from_list(list));
  EXPECT_EQ(*list.current(), "A");

  StrList<std::string> past_end = list;
  past_end.akt = past_end.elems.size();
  uti_kill_list(past_end);  // an empty cursor releases nothing
  EXPECT_EQ(past_end.elems.size(), 2u);

  // The list is A, C here. Removing C at index 1 moves the cursor to 0; removing A leaves it at 0,
  // which now equals the size and ends the loop.
  list.akt = 1;  // from "C": back to the first, then forward
  uti_kill_list(list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.current(), nullptr);
  EXPECT_FALSE(uti_delete_from_list(list));
}
