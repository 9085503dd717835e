// The example's web page opened in a real browser (Debian's chromium,
// headless): descriptions an uploader wrote to attack the page or the BBS's
// display codes show as text, and nothing in them runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_util.h"

namespace fs = std::filesystem;

namespace {

const char* const kChromium = "/usr/bin/chromium";

// The page's DOM after its scripts ran, as the browser serialises it.
std::string dump_dom(const std::string& page, const std::string& profile) {
  const e2e::RunResult r =
      e2e::run("/usr/bin/timeout",
               {"90", kChromium, "--headless", "--no-sandbox", "--disable-gpu",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--no-first-run", "--log-level=3", "--user-data-dir=" + profile, "--dump-dom",
                "file://" + page},
               fs::path(page).parent_path().string());
  EXPECT_EQ(r.status, 0) << page;
  return r.output;
}

TEST(BrowserE2E, HostileDescriptionsShowAsTextInTheWebPage) {
  if (!e2e::exists(kChromium)) GTEST_SKIP() << "chromium is not installed";
  e2e::TempDir dir;
  fs::copy(std::string(TLY_SOURCE_DIR) + "/examples/bbs", dir.path(), fs::copy_options::recursive);
  const std::string script = "<script>document.title='HACKED'</script> |04 [cls]";
  const std::string image = "<img src=x onerror=document.title='IMG'>";
  const std::string catalogue = dir.file("FILES/UTIL/FILES.BBS");
  e2e::write_file(catalogue, e2e::read_file(catalogue) + e2e::crlf({"EVIL.ZIP     [99] " + script,
                                                                    "EVIL2.ZIP    [98] " + image}));
  const e2e::RunResult run =
      e2e::run(e2e::tly32_exe(), {"-cweb.cfg", "-b"}, dir.path(), {{"TLY_DRIVE_C", dir.path()}});
  EXPECT_EQ(run.status, 1);

  const std::string dom = dump_dom(dir.file("MAX/top.html"), dir.file("profile"));
  EXPECT_NE(dom.find("<title>Most downloaded files</title>"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("HACKED</title>"), std::string::npos);
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  // The texts stand in their cells as written, display codes included.
  EXPECT_NE(dom.find("<td>&lt;script&gt;document.title='HACKED'&lt;/script&gt; |04 [cls]</td>"),
            std::string::npos)
      << dom;
  EXPECT_NE(dom.find("<td>&lt;img src=x onerror=document.title='IMG'&gt;</td>"), std::string::npos);

  // The same page with the description left as markup: this browser runs
  // the script, so the checks above can tell.
  const std::string raw = dir.file("MAX/raw.html");
  std::string page = e2e::read_file(dir.file("MAX/top.html"));
  const std::string escaped = "&lt;script&gt;document.title=&#39;HACKED&#39;&lt;/script&gt;";
  ASSERT_NE(page.find(escaped), std::string::npos);
  page.replace(page.find(escaped), escaped.size(), "<script>document.title='HACKED'</script>");
  e2e::write_file(raw, page);
  EXPECT_NE(dump_dom(raw, dir.file("profile2")).find("<title>HACKED</title>"), std::string::npos);
}

}  // namespace
