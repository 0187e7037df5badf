// The site check against a loopback site whose pages and file break one way at a time: each
// result-page marker missing, a log-in page for the results, the site down, detail and download
// pages without their markers, a file with and without ranges and validators, a web page for
// the file.
#include "site/site_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/faults/hostile_site.h"

namespace tolvaren {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::HostileSite;
using testing::http_reply;

// The results request the check makes, with "GB" as its keyword.
constexpr char kSearchTarget[] = "/search.aspx?searchtype=0&Keyword=GB";
// A small PDF whose whole length is expected back in first_bytes, so it is no longer than
// kFileHeadBytes.
const std::string kPdf = "%PDF-1.4\n" + std::string(100, 'x') + "\n%%EOF\n";

// The road's pages as the site writes them (UTF-8), and its file's reply headers.
struct Road {
  // One hit: its link lies between href=" and " target, and its title "GB 1-2020 示例" between "标题："
  // and "&#xD;".
  std::string results =
      "<html><head><title>搜索结果</title></head><body><ul>\n"
      "<li><a href=\"/std/1.html\" target=\"_blank\" title=\"标题：GB 1-2020 示例&#xD;状态\">x</a>"
      "</li>\n</ul></body></html>\n";
  // The download page's path is read between "open('" and "')".
  std::string detail = "<a onclick=\"window.open('down.aspx?id=1')\">下载</a>";
  std::string download;  // set by the fixture: it names the site's own file
  // Accept-Ranges plus a strong ETag is what makes the file count as resumable.
  std::string file_headers = "Content-Type: application/pdf\r\nAccept-Ranges: bytes\r\n"
                             "ETag: \"v1\"\r\n";
  std::string file = kPdf;
};

// site_ serves the whole road; range_ keeps the Range header that the file request carried.
class SiteCheckTest : public ::testing::Test {
 protected:
  void serve(const Road& road) {
    site_.on(kSearchTarget, testing::page(road.results));
    site_.on("/std/1.html", testing::page(road.detail));
    site_.on("/down.aspx?id=1", testing::page(road.download));
    // The handler takes road by value, so it still serves it after serve returns.
    site_.on("/files/1.pdf", [this, road](Connection& c) {
      range_ = c.header("range");
      c.send(http_reply("200 OK", road.file, road.file_headers));
    });
  }
  // The download link names site_'s host, so a test that starts another HostileSite must swap in
  // that site's host.
  Road road() const {
    Road r;
    r.download = "<a href=\"http://" + site_.host() + "/files/1.pdf\" style=\"color:red\">下载</a>";
    return r;
  }
  // An empty host means site_. is_web_page treats bytes that begin with "<html" as a web page,
  // which the file step checks.
  SiteCheckOptions options(std::string host = {}) const {
    SiteCheckOptions o;
    o.site_host = host.empty() ? site_.host() : host;
    o.limits.connect_timeout = 5000ms;
    o.limits.stall_timeout = 5000ms;
    o.is_web_page = [](std::string_view bytes) { return bytes.starts_with("<html"); };
    return o;
  }
  SiteCheck check(const Road& r) {
    serve(r);
    return run_site_check(options());
  }

  HostileSite site_;
  std::string range_;
};

// The results of the steps in order.
std::vector<StepResult> results_of(const SiteCheck& check) {
  // One result per step in kCheckSteps order. The expected vectors show that order: site, results,
  // detail page, download page, file.
  std::vector<StepResult> results;
  for (const CheckStep step : kCheckSteps) results.push_back(check.result(step));
  return results;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced. A missing text fails the test but returns the text
  // unchanged, so the loop goes on.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

constexpr StepResult kPassed = StepResult::passed;
constexpr StepResult kNotRun = StepResult::not_run;

TEST_F(SiteCheckTest, AWorkingSitePassesEveryStepWithItsFigures) {
  std::map<CheckStep, std::string> headers;
  serve(road());
  SiteCheckOptions o = options();
  // Keeps each step's reply head, so every page step can be checked to begin with a 200 status
  // line.
  o.on_reply = [&](CheckStep step, std::string_view head, std::string_view) {
    headers[step] = std::string(head);
  };
  const SiteCheck c = run_site_check(o);
  ASSERT_TRUE(c.passed()) << ::testing::PrintToString(results_of(c));
  EXPECT_EQ(c.site.address, "127.0.0.1");
  EXPECT_EQ(c.results.exchange.status, 200);
  EXPECT_EQ(c.results.charset, "utf-8");
  EXPECT_EQ(c.results.hits, 1);
  EXPECT_EQ(c.results.page_title, "搜索结果");
  EXPECT_EQ(c.results.first_title, "GB 1-2020 示例");
  EXPECT_EQ(c.results.first_link, site_.host() + "/std/1.html");
  EXPECT_TRUE(c.results.missing_markers.empty());
  EXPECT_EQ(c.detail_page.download_page_path, "down.aspx?id=1");
  EXPECT_EQ(c.download_page.address, "http://" + site_.host() + "/files/1.pdf");
  EXPECT_EQ(c.file.exchange.content_type, "application/pdf");
  EXPECT_EQ(c.file.size, static_cast<int64_t>(kPdf.size()));
  EXPECT_EQ(c.file.first_bytes, kPdf);
  EXPECT_TRUE(c.file.resumable());
  // Only the first bytes are asked for.
  EXPECT_EQ(range_, "bytes=0-" + std::to_string(kFileHeadBytes - 1));
  for (const CheckStep step : {CheckStep::results, CheckStep::detail_page,
                               CheckStep::download_page, CheckStep::file}) {
    EXPECT_TRUE(headers[step].starts_with("HTTP/1.1 200 OK\r\n")) << static_cast<int>(step);
  }
}

// Without href=" or &#xD no hit is found at all (0 hits). Without the title or link marker the hit
// is counted, but the step fails. Either way the later steps are not run.
TEST_F(SiteCheckTest, EachMissingResultsMarkerIsNamed) {
  struct Case {
    const char* marker;
    HitMarker missing;
    StepResult result;
    int hits;
  };
  const Case cases[] = {
      {"href=\"", HitMarker::hit_start, StepResult::no_hits, 0},
      {"&#xD", HitMarker::hit_end, StepResult::no_hits, 0},
      {"标题：", HitMarker::title_start, StepResult::hit_without_title, 1},
      {"\" target", HitMarker::link_end, StepResult::hit_without_link, 1},
  };
  for (const Case& k : cases) {
    HostileSite site;
    Road r = road();
    r.results = replaced(r.results, k.marker, "");
    site.on(kSearchTarget, testing::page(r.results));
    SiteCheckOptions o = options(site.host());
    const SiteCheck c = run_site_check(o);
    EXPECT_EQ(results_of(c), (std::vector{kPassed, k.result, kNotRun, kNotRun, kNotRun}))
        << k.marker;
    EXPECT_EQ(c.results.hits, k.hits) << k.marker;
    EXPECT_EQ(c.results.missing_markers, std::vector{k.missing}) << k.marker;
  }
}

// A page with none of the four markers fails with no_hits, and its title is kept to show what came
// instead.
TEST_F(SiteCheckTest, ALogInPageForTheResultsShowsItsTitle) {
  Road r = road();
  r.results = "<html><head><title>用户登录 - 请先登录</title></head>"
              "<body><form action=\"/login.aspx\"><input name=\"user\"></form></body></html>";
  const SiteCheck c = check(r);
  EXPECT_EQ(c.results.result, StepResult::no_hits);
  EXPECT_EQ(c.results.page_title, "用户登录 - 请先登录");
  EXPECT_EQ(c.results.missing_markers,
            (std::vector{HitMarker::hit_start, HitMarker::hit_end, HitMarker::title_start,
                         HitMarker::link_end}));
  EXPECT_FALSE(c.passed());
}

TEST_F(SiteCheckTest, AnErrorStatusFailsThePageStep) {
  // Even with a 403 the page's title is still read.
  site_.on(kSearchTarget, testing::page("<title>Forbidden</title>", "403 Forbidden"));
  const SiteCheck c = run_site_check(options());
  EXPECT_EQ(c.results.result, StepResult::error_status);
  EXPECT_EQ(c.results.exchange.status, 403);
  EXPECT_EQ(c.results.page_title, "Forbidden");
}

// A refused connection ends the check at its first step, and the host it tried is still reported.
TEST_F(SiteCheckTest, ASiteThatIsDownFailsTheFirstStepAndRunsNoOther) {
  testing::RefusingPort refusing;
  const SiteCheck c = run_site_check(options(refusing.host()));
  EXPECT_EQ(results_of(c), (std::vector{StepResult::connection_refused, kNotRun, kNotRun,
                                        kNotRun, kNotRun}));
  EXPECT_EQ(c.site.host, refusing.host());
}

TEST_F(SiteCheckTest, DetailAndDownloadPagesWithoutTheirMarkers) {
  struct Case {
    const char* name;
    // A member pointer chooses which of the road's pages loses its marker.
    std::string Road::*page;
    const char* marker;
    std::vector<PageMarker> missing;
    std::vector<StepResult> results;
  };
  const Case cases[] = {
      {"detail without open('", &Road::detail, "open('", {PageMarker::link_start},
       {kPassed, kPassed, StepResult::no_download_page_link, kNotRun, kNotRun}},
      {"detail without ')", &Road::detail, "')", {PageMarker::link_end},
       {kPassed, kPassed, StepResult::no_download_page_link, kNotRun, kNotRun}},
      {"download without href", &Road::download, "href=\"http://", {PageMarker::address_start},
       {kPassed, kPassed, kPassed, StepResult::no_address, kNotRun}},
      {"download without style", &Road::download, "style=\"color", {PageMarker::address_end},
       {kPassed, kPassed, kPassed, StepResult::no_address, kNotRun}},
  };
  for (const Case& k : cases) {
    HostileSite site;
    Road r = road();
    // The local site's host replaces site_'s in the download link, so the file request reaches
    // this site.
    r.download = replaced(r.download, site_.host(), site.host());
    r.*k.page = replaced(r.*k.page, k.marker, "");
    site.on(kSearchTarget, testing::page(r.results));
    site.on("/std/1.html", testing::page(r.detail));
    site.on("/down.aspx?id=1", testing::page(r.download));
    const SiteCheck c = run_site_check(options(site.host()));
    EXPECT_EQ(results_of(c), k.results) << k.name;
    // The missing markers are read from the page that was changed.
    const auto& missing = k.page == &Road::detail ? c.detail_page.missing_markers
                                                  : c.download_page.missing_markers;
    EXPECT_EQ(missing, k.missing) << k.name;
  }
}

// Ranges alone are not enough: resumable needs a strong ETag or a Last-Modified, and a weak W/
// ETag does not count. A 206 with Content-Range counts as ranges, and its size is the total after
// the slash, 123456, not the body length.
TEST_F(SiteCheckTest, TheFilesRangesValidatorsAndSize) {
  struct Case {
    const char* name;
    std::string status;
    std::string headers;
    bool ranges;
    bool resumable;
    int64_t size;
  };
  const std::string length = std::to_string(kPdf.size());
  const Case cases[] = {
      {"ranges and ETag", "200 OK", "Accept-Ranges: bytes\r\nETag: \"a\"\r\n", true, true,
       static_cast<int64_t>(kPdf.size())},
      {"ranges and Last-Modified", "200 OK",
       "Accept-Ranges: bytes\r\nLast-Modified: Tue, 01 Dec 2026 10:00:00 GMT\r\n", true, true,
       static_cast<int64_t>(kPdf.size())},
      {"ranges and a weak ETag only", "200 OK", "Accept-Ranges: bytes\r\nETag: W/\"a\"\r\n", true,
       false, static_cast<int64_t>(kPdf.size())},
      {"no Accept-Ranges", "200 OK", "ETag: \"a\"\r\n", false, false,
       static_cast<int64_t>(kPdf.size())},
      {"Accept-Ranges: none", "200 OK", "Accept-Ranges: none\r\nETag: \"a\"\r\n", false, false,
       static_cast<int64_t>(kPdf.size())},
      {"answered range", "206 Partial Content",
       "Content-Range: bytes 0-" + std::to_string(kPdf.size() - 1) + "/123456\r\nETag: \"a\"\r\n",
       true, true, 123456},
  };
  for (const Case& k : cases) {
    Road r = road();
    r.file_headers = k.headers;
    HostileSite site;
    r.download = replaced(r.download, site_.host(), site.host());
    site.on(kSearchTarget, testing::page(r.results));
    site.on("/std/1.html", testing::page(r.detail));
    site.on("/down.aspx?id=1", testing::page(r.download));
    // k and r are captured by reference; this holds because run_site_check finishes within the
    // same loop turn.
    site.on("/files/1.pdf", [&k, &r](Connection& conn) {
      conn.send(http_reply(k.status, r.file, r.file_headers));
    });
    const SiteCheck c = run_site_check(options(site.host()));
    EXPECT_TRUE(c.passed()) << k.name;
    EXPECT_EQ(c.file.accepts_ranges, k.ranges) << k.name;
    EXPECT_EQ(c.file.resumable(), k.resumable) << k.name;
    EXPECT_EQ(c.file.size, k.size) << k.name;
  }
}

TEST_F(SiteCheckTest, OnlyTheFirstBytesOfABigFileAreRead) {
  Road r = road();
  // The server sends the whole 4 MiB body with 200. first_bytes stops at kFileHeadBytes, while
  // size still reports the full length of the reply.
  r.file = kPdf + std::string(4 << 20, 'y');  // a server that ignores the range
  const SiteCheck c = check(r);
  EXPECT_TRUE(c.passed());
  EXPECT_EQ(c.file.first_bytes.size(), static_cast<size_t>(kFileHeadBytes));
  EXPECT_EQ(c.file.size, static_cast<int64_t>(r.file.size()));
}

TEST_F(SiteCheckTest, AWebPageForTheFileFailsTheLastStep) {
  Road r = road();
  // An HTML body fails the file step as web_page, and its bytes are kept as first_bytes.
  r.file = "<html><head><title>验证码</title></head></html>";
  r.file_headers = "Content-Type: text/html\r\n";
  const SiteCheck c = check(r);
  EXPECT_EQ(c.file.result, StepResult::web_page);
  EXPECT_EQ(c.file.first_bytes, r.file);
  EXPECT_FALSE(c.passed());
}

TEST_F(SiteCheckTest, ACancelledCheckRunsNoStep) {
  serve(road());
  // Cancelled before it starts: the site step is marked cancelled and no request reaches the site.
  const std::atomic<bool> cancel{true};
  SiteCheckOptions o = options();
  o.cancel = &cancel;
  const SiteCheck c = run_site_check(o);
  EXPECT_EQ(c.site.result, StepResult::cancelled);
  EXPECT_TRUE(site_.requests().empty());
}

}  // namespace
}  // namespace tolvaren
