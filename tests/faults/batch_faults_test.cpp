// A batch of hits against hostile sites: a missing detail page and a dropped connection fail
// alone and a retry saves the file; hits named like a .part and its record cannot plant a resume;
// a page or an empty body in place of a document is no file; a cancelled item says whether it
// kept a .part.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "batch/batch_download.h"
#include "download/part_record.h"
#include "site/detail_page_url.h"
#include "site/resolution.h"
#include "app/texts.h"
#include "tests/faults/hostile_site.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/temp_folder.h"
#include "text/charset.h"

namespace tolvaren::testing {
namespace {

using namespace std::chrono_literals;

// The window's resolution of a column-1 link on `site`.
ResolveFunction resolver(const std::string& site) {
  return [site](const BatchItem& item, const std::atomic<bool>& cancel, const SiteWaitListener&) {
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

// A resolver that hands out "http://HOST" + the item's link.
ResolveFunction direct(const std::string& host) {
  return [host](const BatchItem& item, const std::atomic<bool>&, const SiteWaitListener&) {
    return ItemResolution{"http://" + host + item.link, ""};
  };
}

std::string reply(const std::string& body, const std::string& headers = {}) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
         "Connection: close\r\n\r\n" + body;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Three hits of one results page: the first, titled like the record of the third's .part,
// brings a record that names the third's address; the second, titled like that .part, brings
// bytes of another file. The third must not resume them: no hit takes such a name.
TEST(BatchFaults, HitsNamedLikeAPartAndItsRecordCannotPlantAResume) {
  const std::string file = file_content(200 * 1000, 1);
  const std::string other = file_content(200 * 1000, 2);
  std::string record;
  RawHttpServer server(
      [&](const RawRequest& request, int fd) {
        if (request.target == "/meta") return (void)RawHttpServer::send_all(fd, reply(record));
        if (request.target == "/part") return (void)RawHttpServer::send_all(fd, reply(other.substr(0, 100000)));
        // The document honours a range whatever it is asked with.
        const std::string range = request.header("range");
        if (range.starts_with("bytes=")) {
          const size_t start = std::stoul(range.substr(6));
          const std::string rest = file.substr(start);
          RawHttpServer::send_all(
              fd, "HTTP/1.1 206 Partial Content\r\nETag: \"A\"\r\nContent-Range: bytes " + std::to_string(start) +
                      "-" + std::to_string(file.size() - 1) + "/" + std::to_string(file.size()) +
                      "\r\nContent-Length: " + std::to_string(rest.size()) + "\r\nConnection: close\r\n\r\n" + rest);
          return;
        }
        RawHttpServer::send_all(fd, reply(file, "ETag: \"A\"\r\n"));
      },
      Serving::concurrently);
  record = format_part_record({server.url("/doc"), "\"A\""});
  TempFolder folder;
  BatchSettings settings;
  settings.folder = folder.path();
  settings.concurrency = 1;
  settings.resolve_round = 1;
  settings.download.first_retry_pause = 10ms;
  BatchDownload batch({{"Doc.pdf.part.meta", "/meta"}, {"Doc.pdf.part", "/part"}, {"Doc.pdf", "/doc"}}, settings,
                      direct(server.host()), nullptr);
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(60s));
  // The record is text, which is no document: it is not saved under any name.
  EXPECT_EQ(batch.state(0).phase, ItemPhase::failed);
  EXPECT_NE(batch.state(0).reason.find("不是文件"), std::string::npos) << batch.state(0).reason;
  for (size_t i = 1; i < 3; ++i) ASSERT_EQ(batch.state(i).phase, ItemPhase::saved) << i << batch.state(i).reason;
  EXPECT_EQ(batch.state(2).saved_as, folder.path() / "Doc.pdf");
  EXPECT_TRUE(read_file(folder.path() / "Doc.pdf") == file) << "two files spliced";
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"Doc.pdf", "Doc.pdf_part", "tolvaren-index.csv"}));
}

// What each server sends in place of a document: a login page and an empty body fail with
// their reasons and leave nothing; a ZIP served as .pdf is saved as .zip.
TEST(BatchFaults, APageOrAnEmptyBodyIsNoDocumentAndAZipIsSavedAsOne) {
  const std::string zip = "PK\x03\x04" + file_content(50000, 4);
  RawHttpServer server(
      [&](const RawRequest& request, int fd) {
        if (request.target == "/login.pdf") {
          RawHttpServer::send_all(fd, reply("<html><head><title>用户登录</title></head><body>请登录</body></html>",
                                            "Content-Type: text/html\r\n"));
        } else if (request.target == "/empty.pdf") {
          RawHttpServer::send_all(fd, reply(""));
        } else {
          RawHttpServer::send_all(fd, reply(zip, "Content-Type: application/pdf\r\n"));
        }
      },
      Serving::concurrently);
  TempFolder folder;
  BatchSettings settings;
  settings.folder = folder.path();
  BatchDownload batch({{"甲 标准", "/login.pdf"}, {"乙 标准", "/empty.pdf"}, {"丙 标准", "/zip.pdf"}}, settings,
                      direct(server.host()), nullptr);
  batch.start();
  ASSERT_TRUE(batch.wait_until_done(60s));
  EXPECT_EQ(batch.state(0).phase, ItemPhase::failed);
  EXPECT_EQ(batch.state(0).reason, "网站返回的是网页，不是文件：用户登录。");
  EXPECT_EQ(batch.state(1).phase, ItemPhase::failed);
  DownloadError empty;
  empty.failure = DownloadFailure::empty_body;
  EXPECT_EQ(batch.state(1).reason, describe_download_error(empty));
  ASSERT_EQ(batch.state(2).phase, ItemPhase::saved) << batch.state(2).reason;
  EXPECT_EQ(batch.state(2).saved_as, folder.path() / "丙 标准.zip");
  EXPECT_TRUE(read_file(batch.state(2).saved_as) == zip);
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"tolvaren-index.csv", "丙 标准.zip"}));
}

// A cancelled download says that its .part is kept only when there is one.
TEST(BatchFaults, ACancelledItemKeepsAPartOnlyWhenBytesCame) {
  const std::string file = file_content(100000, 5);
  std::atomic<int> quiet_requests{0};
  RawHttpServer server(
      [&](const RawRequest& request, int fd) {
        // The probe of the quiet file gets its reply; its download gets none.
        if (request.target == "/quiet.bin" && quiet_requests++ > 0) return server.hold(fd);
        RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(file.size()) +
                                        "\r\nETag: \"q\"\r\nConnection: close\r\n\r\n" + file.substr(0, 50000));
        server.hold(fd);
      },
      Serving::concurrently);
  TempFolder folder;
  BatchSettings settings;
  settings.folder = folder.path();
  settings.download.stall_seconds = 60;
  BatchDownload batch({{"quiet", "/quiet.bin"}, {"halfway", "/halfway.bin"}}, settings, direct(server.host()),
                      nullptr);
  batch.start();
  for (int i = 0; i < 20000 && (quiet_requests < 2 || batch.state(1).progress.bytes_done < 50000); ++i) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(quiet_requests.load(), 2);
  ASSERT_EQ(batch.state(1).progress.bytes_done, 50000);
  batch.cancel_all();
  ASSERT_TRUE(batch.wait_until_done(60s));
  EXPECT_TRUE(batch.state(0).cancelled);
  EXPECT_FALSE(batch.state(0).part_kept);
  EXPECT_TRUE(batch.state(1).cancelled);
  EXPECT_TRUE(batch.state(1).part_kept);
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"halfway.bin.part", "halfway.bin.part.meta"}));
}

}  // namespace
}  // namespace tolvaren::testing
