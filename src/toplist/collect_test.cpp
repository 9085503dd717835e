#include <gtest/gtest.h>

#include <algorithm>

#include "areas/area_list.h"
#include "config/config.h"
#include "e2e_util.h"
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
  // A catalogue named by the area itself, last line without a line end.
  const std::string own = dir.file("own/LIST.BBS");
  e2e::write_file(own, "dup.zip [12] x\r\nbig.zip [99999999999] Big");
  uti_add_to_list(area_list, area_rec{dir.path() + "/nowhere/", own, "OWN"});

  int32_t files = 0;
  EXPECT_EQ(read_fileareas(files), 4);
  EXPECT_EQ(files, 8);
  EXPECT_EQ(GI_Downloads, 5 + 12 + 0 + 12 + 50 + 3 + 12 + 2147483647LL);
  EXPECT_EQ(table_text(dl_rec), "BIG.ZIP:2147483647 BAR.ZIP:12 TIE.ZIP:12 DUP.ZIP:12 ");
  EXPECT_EQ(table_text(dl_rec_full), "BIG.ZIP:2147483647 SECRET.ZIP:50 BAR.ZIP:12 TIE.ZIP:12 ");
  EXPECT_EQ(dl_rec[2].desc, "Bar");
}

TEST_F(CollectTest, TheJobWritesBothListsAndLogsTheTotals) {
  add_area("ONE", e2e::crlf({"foo.zip [25] Foo [new]"}));
  add_area("PRIVATE", e2e::crlf({"secret.zip [50] Hidden"}));
  uti_add_to_list(bodylist, std::string("$TOPNUM$ $TOPNAME$ $TOPTLY$ $TOPDESC$"));
  BESTDL_FILE_V = dir.file("BESTDL.MEC");
  FULL_BESTDL_V = dir.file("FULL.MEC");

  EXPECT_EQ(tly_generate_bestdown(), 1);
  EXPECT_EQ(e2e::read_file(BESTDL_FILE_V), e2e::crlf({"1 FOO.ZIP 25 Foo [[new]"}));
  EXPECT_EQ(e2e::read_file(FULL_BESTDL_V),
            e2e::crlf({"1 SECRET.ZIP 50 Hidden", "2 FOO.ZIP 25 Foo [[new]"}));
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

}  // namespace
