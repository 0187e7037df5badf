// A batch of hits against a site where one hit's detail page is missing and one file's server
// drops the connection: the others are saved, those two fail with their reasons, and a retry
// saves the second once its server behaves.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "batch/batch_download.h"
#include "site/detail_page_url.h"
#include "site/resolution.h"
#include "app/texts.h"
#include "tests/faults/hostile_site.h"
#include "tests/support/temp_folder.h"
#include "text/charset.h"

namespace tolvaren::testing {
namespace {

using namespace std::chrono_literals;

// The window's resolution of a column-1 link on `site`.
ResolveFunction resolver(const std::string& site) {
  return [site](const BatchItem& item, const std::atomic<bool>& cancel) {
    const Resolution r = resolve_hit(utf8_to_gbk(item.link), Text(site), PageFetchLimits{}, &cancel);
    if (!r.ok()) return ItemResolution{"", gbk_to_utf8(texts::resolve_failure_reason(r.failure))};
    return ItemResolution{gbk_to_utf8(r.address.view()), ""};
  };
}

TEST(BatchFaults, AMissingPageAndADroppedConnectionFailAloneAndRetrySavesTheFile) {
  HostileSite site;
  const std::string file_a = file_content(48 * 1024, 1);
  const std::string file_c = file_content(64 * 1024, 3);
  std::atomic<bool> behave{false};
  for (int id : {1, 2, 3}) {
    const std::string n = std::to_string(id);
    if (id != 2) {  // hit 2's detail page is missing: the site answers 404
      site.on("/std/" + n + ".html", page("<a onclick=\"window.open('down.aspx?id=" + n + "')\">x</a>"));
    }
    site.on("/down.aspx?id=" + n, page("<a href=\"http://" + site.host() + "/files/" + n +
                                       ".pdf\" style=\"color:red\">x</a>"));
  }
  site.on("/files/1.pdf", [&](Connection& c) {
    c.send(http_reply("200 OK", file_a, "Content-Type: application/pdf\r\n"));
  });
  site.on("/files/3.pdf", [&](Connection& c) {
    if (behave) {
      c.send(http_reply("200 OK", file_c, "Content-Type: application/pdf\r\n"));
      return;
    }
    // Half the file, then a reset.
    c.send(http_reply("200 OK", file_c.substr(0, file_c.size() / 2), {},
                      static_cast<int64_t>(file_c.size())));
    c.reset();
  });

  TempFolder folder;
  BatchSettings settings;
  settings.folder = folder.path();
  settings.download.max_retries = 1;
  settings.download.first_retry_pause = 10ms;
  settings.download.connect_timeout_seconds = 2;
  settings.download.stall_seconds = 2;
  BatchDownload batch({{"甲 标准", site.host() + "/std/1.html"},
                       {"乙 标准", site.host() + "/std/2.html"},
                       {"丙 标准", site.host() + "/std/3.html"}},
                      settings, resolver(site.host()), nullptr);
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(60s));

  EXPECT_EQ(batch.state(0).phase, ItemPhase::saved);
  EXPECT_EQ(read_file(folder.path() / "甲 标准.pdf"), file_a);
  EXPECT_EQ(batch.state(1).phase, ItemPhase::failed);
  EXPECT_EQ(batch.state(1).reason, gbk_to_utf8(texts::kDetailPageFailed));
  EXPECT_EQ(batch.state(2).phase, ItemPhase::failed);
  DownloadError lost;
  lost.failure = DownloadFailure::connection_lost;
  EXPECT_EQ(batch.state(2).reason, describe_download_error(lost));
  EXPECT_FALSE(batch.state(2).cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "丙 标准.pdf"));

  behave = true;
  batch.retry(2);
  ASSERT_TRUE(batch.wait_until_done(60s));
  ASSERT_EQ(batch.state(2).phase, ItemPhase::saved) << batch.state(2).reason;
  EXPECT_EQ(batch.state(2).saved_as, folder.path() / "丙 标准.pdf");
  EXPECT_EQ(read_file(folder.path() / "丙 标准.pdf"), file_c);
  EXPECT_EQ(batch.state(1).phase, ItemPhase::failed);
}

}  // namespace
}  // namespace tolvaren::testing
