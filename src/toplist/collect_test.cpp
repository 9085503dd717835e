#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>

#include "areas/area_list.h"
#include "config/config.h"
#include "e2e_util.h"
#include "platform/clock.h"
#include "tokens/tokens.h"
#include "toplist/toplist.h"

namespace {

class CollectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tly_reset_config();
    Clear_Replace_List();
    TLY_LOGFILE_V = dir.file("TLY.LOG");
    TOP_TEN_V = "4";
    dl_rec.assign(4 + 5, dl_entry{});
    dl_rec_full.assign(4 + 5, dl_entry{});
    uti_add_to_list(excllist, std::string("PRIV"));
    excllist.rewind();
    area_list = StrList<area_rec>();
  }
  void TearDown() override {
    tly_reset_config();
    area_list = StrList<area_rec>();
    platform::clear_test_clock();
  }

  // An area whose catalogue lies in its download directory.
  void add_area(const std::string& name, const std::string& catalogue_text) {
    const std::string path = dir.path() + "/" + name + "/";
    e2e::make_dirs(path);
    if (!catalogue_text.empty()) e2e::write_file(path + "FILES.BBS", catalogue_text);
    uti_add_to_list(area_list, area_rec{path, "", name});
  }

  static std::string table_text(const std::vector<dl_entry>& table) {
    std::string out;
    for (int k = 1; k <= 4; ++k) out += table[k].name + ":" + std::to_string(table[k].count) + " ";
    return out;
  }

  e2e::TempDir dir;
};

TEST_F(CollectTest, EveryCatalogueFillsBothTables) {
  add_area("ONE",
           e2e::crlf({"foo.zip  [05] First", " continuation [99]", "-comment [99]", "",
                      "bar.zip /b [12] Bar", "nocount.zip  Never listed", "tie.zip [12] Tie"}));
  add_area("PRIVATE", e2e::crlf({"secret.zip [50] Hidden", "foo.zip [03] Again"}));
  add_area("EMPTY", "");  // no catalogue at all: counted as an area, no files
  // A catalogue named by the area itself, last line without a line end,
  // its name spelt otherwise than on disk: found without regard to case by
  // whichever thread reads it.
  e2e::write_file(dir.file("own/list.bbs"), "dup.zip [12] x\r\nbig.zip [99999999999] Big");
  uti_add_to_list(area_list, area_rec{dir.path() + "/nowhere/", dir.file("OWN/LIST.BBS"), "OWN"});

  int32_t files = 0;
  EXPECT_EQ(read_fileareas(files), 4);
  EXPECT_EQ(files, 8);
  EXPECT_EQ(GI_Downloads, 5 + 12 + 0 + 12 + 50 + 3 + 12 + 2147483647LL);
  EXPECT_EQ(table_text(dl_rec), "big.zip:2147483647 bar.zip:12 tie.zip:12 dup.zip:12 ");
  EXPECT_EQ(table_text(dl_rec_full), "big.zip:2147483647 secret.zip:50 bar.zip:12 tie.zip:12 ");
  EXPECT_EQ(dl_rec[2].desc, "Bar");
}

// Many areas, the highest counts in the last ones, the areas shared out
// between two threads: equal counts keep the order of the list, as if one
// thread had read them all.
TEST_F(CollectTest, EqualCountsKeepTheListsOrderWhicheverThreadReadsThem) {
  constexpr int kAreas = 60, kHigh = 52;
  for (int area = 0; area < kAreas; ++area) {
    const std::string n = std::to_string(100 + area).substr(1);
    const std::string count = area >= kHigh ? "7" : "5";
    add_area("A" + n, e2e::crlf({"f" + n + ".zip [" + count + "] Same",
                                 "g" + n + ".zip [" + std::to_string(area % 3) + "] Low"}));
  }
  GI_Downloads = 0;
  int32_t files = 0;
  EXPECT_EQ(read_fileareas(files), kAreas);
  EXPECT_EQ(files, 2 * kAreas);
  EXPECT_EQ(GI_Downloads, 5 * kHigh + 7 * (kAreas - kHigh) + (0 + 1 + 2) * kAreas / 3);
  EXPECT_EQ(table_text(dl_rec), "f52.zip:7 f53.zip:7 f54.zip:7 f55.zip:7 ");
  EXPECT_EQ(table_text(dl_rec_full), "f52.zip:7 f53.zip:7 f54.zip:7 f55.zip:7 ");
}

// The revival's stock areas: "General Utilities" and "Maximus-related
// files" on one folder. Its catalogue is read once, under the first; both
// areas count.
TEST_F(CollectTest, CatalogueOfTwoAreasIsReadOnceUnderTheFirst) {
  add_area("UTIL", e2e::crlf({"red.zip [30] Red", "blue.zip [20] Blue"}));
  uti_add_to_list(area_list, area_rec{dir.path() + "/util/", "", "MAXIMUS"});  // another spelling
  add_area("GAMES", e2e::crlf({"doom.zip [25] Doom"}));
  GI_Downloads = 0;
  int32_t files = 0;
  EXPECT_EQ(read_fileareas(files), 3);
  EXPECT_EQ(files, 3);
  EXPECT_EQ(GI_Downloads, 75);
  EXPECT_EQ(table_text(dl_rec_full), "red.zip:30 doom.zip:25 blue.zip:20 :0 ");
  EXPECT_EQ(dl_rec_full[1].area, "UTIL");
}

TEST_F(CollectTest, TheJobWritesBothListsAndLogsTheTotals) {
  add_area("ONE", e2e::crlf({"foo.zip [25] Foo [new]"}));
  add_area("PRIVATE", e2e::crlf({"secret.zip [50] Hidden"}));
  uti_add_to_list(bodylist, std::string("$TOPNUM$ $TOPNAME$ $TOPTLY$ $TOPDESC$"));
  BESTDL_FILE_V = dir.file("BESTDL.MEC");
  FULL_BESTDL_V = dir.file("FULL.MEC");

  EXPECT_EQ(tly_generate_bestdown(), 1);
  EXPECT_EQ(e2e::read_file(BESTDL_FILE_V), e2e::crlf({"1 foo.zip 25 Foo [[new]"}));
  EXPECT_EQ(e2e::read_file(FULL_BESTDL_V),
            e2e::crlf({"1 secret.zip 50 Hidden", "2 foo.zip 25 Foo [[new]"}));
  const auto log = e2e::log_messages(e2e::read_file(TLY_LOGFILE_V));
  EXPECT_EQ(log, (std::vector<std::string>{": Generating Top-Ten-List " + BESTDL_FILE_V,
                                           ": Generating FULL Top-Ten-List " + FULL_BESTDL_V,
                                           "* Processed 2 Areas with 2 Files"}));
}

TEST_F(CollectTest, FullListOnlyWhenNamed) {
  add_area("ONE", e2e::crlf({"foo.zip [25] Foo"}));
  BESTDL_FILE_V = dir.file("BESTDL.MEC");
  FULL_BESTDL_V = "0ff";  // any text that begins with 0 means none
  EXPECT_EQ(tly_generate_bestdown(), 1);
  auto log = e2e::log_messages(e2e::read_file(TLY_LOGFILE_V));
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(log.back(), "* Processed 1 Areas with 1 Files");

  FULL_BESTDL_V = "";  // named, but cannot be written: reported, the job fails
  EXPECT_EQ(tly_generate_bestdown(), 0);
  log = e2e::log_messages(e2e::read_file(TLY_LOGFILE_V));
  EXPECT_EQ(log.back(), "* Processed 1 Areas with 1 Files");
  EXPECT_NE(std::find(log.begin(), log.end(), ": Generating FULL Top-Ten-List "), log.end());
}

TEST_F(CollectTest, NoAreasStillWritesTheList) {
  uti_add_to_list(bodylist, std::string("[$TOPNUM$|$TOPTLY$|$TOPNAME$]"));
  BESTDL_FILE_V = dir.file("BESTDL.MEC");
  EXPECT_EQ(tly_generate_bestdown(), 1);
  EXPECT_EQ(e2e::read_file(BESTDL_FILE_V), e2e::crlf({"[1|0|]"}));
  EXPECT_EQ(e2e::log_messages(e2e::read_file(TLY_LOGFILE_V)).back(),
            "* Processed 0 Areas with 0 Files");
}

// A list of the last 7 days on New Year's Day, and the all-time list beside
// it as JSON, read back by a JSON parser: every text as in the catalogue.
TEST_F(CollectTest, RecentListOnNewYearsDayAndTheJsonList) {
  add_area("ONE",
           e2e::crlf({"old.zip [90] Old favourite", "new.zip [02] \"New\" <b>&\\ |04 [cls] \x84"}));
  add_area("PRIVATE", e2e::crlf({"secret.zip [50] Hidden"}));
  DL_LOG_V = dir.file("DLSTATS.LOG");
  e2e::write_file(DL_LOG_V,
                  e2e::crlf({"126 12 20 10 00 00 9 OLD.ZIP ONE",  // before the period
                             "127 12 31 23 50 00 9 NEW.ZIP ONE",  // written on Jan 1
                             "127 12 31 23 55 00 9 NEW.ZIP ONE", "127 01 01 00 10 00 9 OLD.ZIP ONE",
                             "127 01 01 00 20 00 9 SECRET.ZIP PRIVATE"}));
  platform::set_test_clock(e2e::local_calendar(2027, 1, 1, 0, 30));
  TOP_TEN_MIN_V = "1";
  uti_add_to_list(firstheadlist, std::string("$NUMDOWNLOADS$ in $NUMDAYS$ days"));
  uti_add_to_list(bodylist,
                  std::string("$TOPNUM$ $TOPNAME$ $TOPTLY$ $TOPSHARE$ $TOPAREA$ $TOPDESC$"));
  BESTDL_FILE_V = dir.file("BESTDL.TXT");
  BESTDL_FORM_V = "text";
  BESTDL_DAYS_V = "7";
  FULL_BESTDL_V = dir.file("FULL.JSON");
  FULL_FORM_V = "JSON";

  EXPECT_EQ(tly_generate_bestdown(), 1);
  EXPECT_EQ(e2e::read_file(BESTDL_FILE_V),
            e2e::crlf({"4 in 7 days", "1 new.zip 2 100 ONE \"New\" <b>&\\ |04 [cls] \x84",
                       "2 old.zip 1 50 ONE Old favourite"}));
  const std::string script =
      "import json, sys\n"
      "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
      "print(d['areas'], d['files'], d['downloads'], d['date'], d['days'])\n"
      "for p in d['places']:\n"
      "  print(p['rank'], p['name'], p['area'], p['count'], p['description'])\n";
  const e2e::RunResult parsed = e2e::run("/usr/bin/python3", {"-c", script, FULL_BESTDL_V},
                                         dir.path(), {{"PYTHONIOENCODING", "utf-8"}});
  EXPECT_EQ(parsed.status, 0);
  EXPECT_EQ(parsed.output,
            "2 3 142 2027-01-01T00:30:00 0\n"
            "1 old.zip ONE 90 Old favourite\n"
            "2 secret.zip PRIVATE 50 Hidden\n"
            "3 new.zip ONE 2 \"New\" <b>&\\ |04 [cls] \xC3\xA4\n");
}

// Catalogues that cannot be read, whichever thread reads them: both
// reported in the list's order, and no list is written from the rest; the
// new list file made while the catalogues were read goes again.
TEST_F(CollectTest, UnreadableCataloguesKeepTheOldLists) {
  add_area("ONE", e2e::crlf({"foo.zip [25] Foo"}));
  add_area("TWO", "");
  add_area("THREE", e2e::crlf({"bar.zip [5] Bar"}));
  add_area("FOUR", "");
  for (const char* area : {"TWO", "FOUR"}) e2e::make_dirs(dir.file(area) + "/FILES.BBS");
  uti_add_to_list(bodylist, std::string("$TOPNAME$"));
  BESTDL_FILE_V = dir.file("BESTDL.MEC");
  e2e::write_file(BESTDL_FILE_V, "old\r\n");

  EXPECT_EQ(tly_generate_bestdown(), 0);
  EXPECT_EQ(e2e::read_file(BESTDL_FILE_V), "old\r\n");
  const auto log = e2e::log_messages(e2e::read_file(TLY_LOGFILE_V));
  const std::string two = dir.file("TWO") + "/FILES.BBS", four = dir.file("FOUR") + "/FILES.BBS";
  EXPECT_EQ(log, (std::vector<std::string>{": Generating Top-Ten-List " + BESTDL_FILE_V,
                                           "- " + two + ": Is a directory", "",
                                           "- " + four + ": Is a directory", "",
                                           "- Top-Ten-Lists not written, the old ones are kept"}));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().rfind(".tly-new-", 0), std::string::npos)
        << entry.path();
  }
}

// A list that cannot be written as configured is not written at all.
TEST_F(CollectTest, ListsThatCannotBeWrittenAsConfigured) {
  add_area("ONE", e2e::crlf({"foo.zip [25] Foo <i>"}));
  uti_add_to_list(bodylist, std::string("$TOPNAME$ $TOPDESC$"));
  BESTDL_FILE_V = dir.file("BESTDL.HTM");
  struct Case {
    std::string form, days, message;
  } cases[] = {
      {"HTM", "0", "- Unknown BESTDL_FORM HTM, the list is not written"},
      {"HTML", "7",
       "- BESTDL_DAYS 7 needs the statistics file (DL_STATS), the list is not written"},
  };
  for (const Case& c : cases) {
    BESTDL_FORM_V = c.form;
    BESTDL_DAYS_V = c.days;
    EXPECT_EQ(tly_generate_bestdown(), 0) << c.form;
    EXPECT_FALSE(e2e::exists(BESTDL_FILE_V)) << c.form;
    const auto log = e2e::log_messages(e2e::read_file(TLY_LOGFILE_V));
    EXPECT_NE(std::find(log.begin(), log.end(), c.message), log.end()) << c.message;
  }
  BESTDL_DAYS_V = "0";
  dl_rec.assign(4 + 5, dl_entry{});  // the tables are filled once per run
  EXPECT_EQ(tly_generate_bestdown(), 1);
  EXPECT_EQ(e2e::read_file(BESTDL_FILE_V), e2e::crlf({"foo.zip Foo &lt;i&gt;"}));
}

}  // namespace
