/*
 * Exercises DownloadJob end to end against a local raw HTTP server whose handler for each test
 * writes exact status lines, headers and bodies, sometimes cutting them short or ignoring Range.
 * Each test builds a job from a URL and DownloadSettings, then calls probe() or download() and
 * checks the returned error, the saved path, the SHA-256 and which files are left in a temporary
 * folder. The small helpers below build replies from the shared kContent so that a resumed or
 * restarted download can be compared byte for byte with the whole. Cancellation, retry pauses and
 * the request pacer are driven from callbacks or a second thread while download() runs.
 */
#include "download/download_job.h"
#include "download/sha256.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "download/part_file.h"
#include "download/part_record.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

using namespace std::string_literals;
using testing::file_content;
using testing::RawHttpServer;
using testing::RawRequest;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// 300 KiB (307200 bytes) of test content, shared by every reply helper so that any mix of kept and
// new bytes can be checked against this one string.
const std::string kContent = file_content(300 * 1024);

// Keeps retries short so failing cases finish quickly: ten milliseconds before the first retry and
// three retries, which the dead-connection test counts as four arrivals in all.
DownloadSettings quick_settings() {
  DownloadSettings settings;
  settings.first_retry_pause = std::chrono::milliseconds(10);
  settings.max_retries = 3;
  settings.progress_interval = std::chrono::milliseconds(0);
  return settings;
}

// Each entry in `headers` must end in CRLF itself, because they are pasted directly before the
// closing Connection header and the blank line.
std::string head(const std::string& status, const std::string& headers = {}) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n";
}

// Replies 200 with the whole of kContent; extra headers go after Content-Length and must end in
// CRLF too.
void send_whole(int fd, const std::string& extra_headers = {}) {
  RawHttpServer::send_all(fd, head("200 OK", "Content-Length: " + std::to_string(kContent.size()) + "\r\n" +
                                                 extra_headers) + kContent);
}

// The first byte the Range header of `request` asks for; -1 without one.
int64_t range_start(const RawRequest& request) {
  const std::string range = request.header("range");
  if (!range.starts_with("bytes=")) return -1;
  // std::stoll stops at the dash, so "bytes=1000-" gives 1000.
  return std::stoll(range.substr(6));
}

// Replies 206 with kContent from `start` to its end. For start 1000 that is Content-Range "bytes
// 1000-307199/307200" and Content-Length 306200. substr throws past the end, so callers pass only
// a start inside the content.
void send_rest_from(int fd, int64_t start) {
  const std::string rest = kContent.substr(static_cast<size_t>(start));
  RawHttpServer::send_all(
      fd, head("206 Partial Content", "Content-Length: " + std::to_string(rest.size()) + "\r\nContent-Range: bytes " +
                                          std::to_string(start) + "-" + std::to_string(kContent.size() - 1) + "/" +
                                          std::to_string(kContent.size()) + "\r\n") +
              rest);
}

// ---- probe ----

TEST(DownloadProbe, LearnsNameAndSizeFromTheReplyHeaders) {
  // The first two cases expect the same UTF-8 name: one comes from a percent-escaped UTF-8
  // filename*, the other from raw GBK bytes in a quoted filename. A path in the name is flattened,
  // and with no header the name comes from the decoded last URL segment with its query dropped.
  struct Case {
    const char* disposition;  // nullptr: no header
    const char* expected_name;
  };
  const Case cases[] = {
      {"attachment; filename*=UTF-8''%E6%A0%87%E5%87%86.pdf", "\xe6\xa0\x87\xe5\x87\x86.pdf"},
      {"attachment; filename=\"\xb1\xea\xd7\xbc.pdf\"", "\xe6\xa0\x87\xe5\x87\x86.pdf"},  // raw GBK
      {"attachment; filename=\"../x\"", "_x"},
      {nullptr, "GB 50016.pdf"},
  };
  for (const Case& c : cases) {
    // A new server for each case; the handler holds `c` by reference, and it stays valid for the
    // whole iteration.
    RawHttpServer server([&](const RawRequest&, int fd) {
      send_whole(fd, c.disposition ? std::string("Content-Disposition: ") + c.disposition + "\r\n" : "");
    });
    DownloadJob job(server.url("/files/GB%2050016.pdf?id=7"), quick_settings());
    const ProbeResult probe = job.probe();
    ASSERT_TRUE(probe.error.ok()) << describe_download_error(probe.error);
    EXPECT_EQ(probe.suggested_name, c.expected_name);
    EXPECT_EQ(probe.size, static_cast<int64_t>(kContent.size()));
  }
}

// A relative Location is followed and names the file after the final path. A redirect to ftp is
// refused just as an ftp or file URL given directly is. A 404 is reported as an HTTP status
// failure carrying the code.
TEST(DownloadProbe, FollowsRedirectsOverHttpOnlyAndReportsErrorStatus) {
  RawHttpServer server([&](const RawRequest& request, int fd) {
    if (request.target == "/old") {
      RawHttpServer::send_all(fd, head("302 Found", "Location: /new/report.pdf\r\nContent-Length: 0\r\n"));
    } else if (request.target == "/to-ftp") {
      RawHttpServer::send_all(fd, head("302 Found", "Location: ftp://127.0.0.1/x.pdf\r\nContent-Length: 0\r\n"));
    } else if (request.target == "/new/report.pdf") {
      send_whole(fd);
    } else {
      RawHttpServer::send_all(fd, head("404 Not Found", "Content-Length: 9\r\n") + "not found");
    }
  });
  ProbeResult redirected = DownloadJob(server.url("/old"), quick_settings()).probe();
  EXPECT_TRUE(redirected.error.ok());
  EXPECT_EQ(redirected.suggested_name, "report.pdf");

  EXPECT_EQ(DownloadJob(server.url("/to-ftp"), quick_settings()).probe().error.failure,
            DownloadFailure::unsupported_scheme);
  EXPECT_EQ(DownloadJob("ftp://127.0.0.1/x.pdf", quick_settings()).probe().error.failure,
            DownloadFailure::unsupported_scheme);
  EXPECT_EQ(DownloadJob("file:///etc/passwd", quick_settings()).probe().error.failure,
            DownloadFailure::unsupported_scheme);

  const ProbeResult missing = DownloadJob(server.url("/gone"), quick_settings()).probe();
  EXPECT_EQ(missing.error.failure, DownloadFailure::http_status);
  EXPECT_EQ(missing.error.http_status, 404);
}

// ---- download ----

TEST(Download, GoesThroughTheGivenProxyAndNamesItsFailures) {
  // Everything this origin gets is counted at the end of the test, so the failing proxies can be
  // checked for passing nothing on.
  RawHttpServer server([&](const RawRequest&, int fd) { send_whole(fd); });
  testing::ForwardingProxy proxy;
  TempFolder folder;
  DownloadSettings settings = quick_settings();
  settings.proxy = ProxyChoice::through(proxy.address());
  DownloadJob job(server.url("/a.bin"), settings);
  const DownloadResult result = job.download(folder / "a.bin", false, -1, nullptr);
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  EXPECT_EQ(read_file(folder / "a.bin"), kContent);
  // Through a forwarding proxy the request line carries the absolute URL, not just the path.
  EXPECT_EQ(proxy.request_lines(),
            std::vector<std::string>{"GET " + server.url("/a.bin") + " HTTP/1.1"});

  testing::ForwardingProxy wants_password(testing::ForwardingProxy::Mode::require_password);
  struct Case {
    std::string proxy;
    DownloadFailure failure;
  };
  // Port 1 on loopback has no listener, so the connection is refused. The other proxy demands
  // credentials that the job does not have. Neither attempt may leave b.bin behind.
  for (const Case& c : {Case{wants_password.address(), DownloadFailure::proxy_needs_password},
                        Case{"http://127.0.0.1:1", DownloadFailure::proxy_refused}}) {
    settings.proxy = ProxyChoice::through(c.proxy);
    DownloadJob failing(server.url("/b.bin"), settings);
    const DownloadResult failed = failing.download(folder / "b.bin", false, -1, nullptr);
    EXPECT_EQ(failed.error.failure, c.failure) << c.proxy;
    EXPECT_FALSE(std::filesystem::exists(folder / "b.bin"));
  }
  EXPECT_EQ(server.request_count(), 1);  // the failing proxies passed nothing on
}

TEST(Download, WaitsAsTheSiteAsksAfterA429Or503AndThenGetsTheFile) {
  struct Case {
    const char* busy;  // the first reply's status and headers
    std::optional<int> told_wait;
  };
  // 429 carries Retry-After: 1 and the reported wait must equal it. 503 comes with no Retry-After,
  // so only the count of reported waits is checked.
  for (const Case& c : {Case{"429 Too Many Requests", 1}, Case{"503 Service Unavailable", std::nullopt}}) {
    const bool with_wait = c.told_wait.has_value();
    RawHttpServer server([&](const RawRequest&, int fd) {
      // The count already includes the request being handled, so 1 means the first reply; every
      // later request gets the file, which makes two requests in all.
      if (server.request_count() == 1) {
        RawHttpServer::send_all(fd, head(c.busy, std::string(with_wait ? "Retry-After: 1\r\n" : "") +
                                                     "Content-Length: 0\r\n"));
      } else {
        send_whole(fd);
      }
    });
    TempFolder folder;
    // A pacer with a zero interval, limited to this server's host, so the site's wait goes through
    // the pacer and shows up in progress reports.
    RequestPacer pacer(std::chrono::milliseconds(0));
    DownloadSettings settings = quick_settings();
    settings.pacer = &pacer;
    settings.paced_host = server.host();
    DownloadJob job(server.url("/a.bin"), settings);
    std::vector<std::optional<int>> waits;
    const DownloadResult result = job.download(folder / "a.bin", false, -1, [&](const DownloadProgress& p) {
      // Only reports that carry a site wait are kept; each test case expects exactly one.
      if (p.site_wait_seconds) waits.push_back(p.site_wait_seconds);
    });
    ASSERT_TRUE(result.error.ok()) << c.busy << ": " << describe_download_error(result.error);
    EXPECT_EQ(read_file(folder / "a.bin"), kContent);
    EXPECT_EQ(server.request_count(), 2) << c.busy;
    ASSERT_EQ(waits.size(), 1u) << c.busy;
    if (with_wait) {
      EXPECT_EQ(waits[0], c.told_wait);
    }
  }
}

TEST(Download, FetchesIntoPartAndRenamesWithProgress) {
  RawHttpServer server([&](const RawRequest&, int fd) { send_whole(fd); });
  TempFolder folder;
  DownloadJob job(server.url("/a.bin"), quick_settings());
  std::vector<DownloadProgress> reports;
  // Progress reports are collected so the last one can be checked to show the whole size, both as
  // bytes done and as the total.
  const DownloadResult result =
      job.download(folder / "a.bin", false, -1, [&](const DownloadProgress& p) { reports.push_back(p); });
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  EXPECT_EQ(result.saved_as, folder / "a.bin");
  EXPECT_EQ(read_file(folder / "a.bin"), kContent);
  EXPECT_EQ(result.sha256, sha256_of(kContent));
  // The body goes into the .part first; after the rename only the final name is left.
  EXPECT_FALSE(std::filesystem::exists(folder / "a.bin.part"));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().bytes_done, static_cast<int64_t>(kContent.size()));
  EXPECT_EQ(reports.back().total, static_cast<int64_t>(kContent.size()));
}

// Each case seeds a .part and its record (URL plus the ETag "v1") and then lets the server answer
// the Range request in one of three ways. A 206 from the asked offset appends. A 200 replaces what
// was kept. A 416 whose size equals the .part's counts as already complete. A 416 with a different
// size, or a 206 from another offset, means starting over with a second request.
TEST(Download, ResumesOrStartsAgainAsTheReplyToTheRangeRequestSays) {
  enum class Reply { honour_range, ignore_range, wrong_range_start };
  struct Case {
    const char* name;
    std::string part;  // what the .part holds before
    Reply reply;
    int expected_requests;
  };
  const int64_t size = static_cast<int64_t>(kContent.size());
  const Case cases[] = {
      {"206 appends", kContent.substr(0, 1000), Reply::honour_range, 1},
      {"200 starts again", std::string(1000, 'x'), Reply::ignore_range, 1},
      {"416 with the full size is complete", kContent, Reply::honour_range, 1},
      {"416 with another size starts again", kContent + "extra", Reply::honour_range, 2},
      {"206 from the wrong offset starts again", kContent.substr(0, 1000), Reply::wrong_range_start, 2},
  };
  for (const Case& c : cases) {
    std::vector<int64_t> starts;
    std::vector<std::string> if_ranges;
    RawHttpServer server([&](const RawRequest& request, int fd) {
      const int64_t start = range_start(request);
      starts.push_back(start);
      if_ranges.push_back(request.header("if-range"));
      // Any request without a Range gets the whole file, which is how a restarted job's second
      // request is served. Returning a void call from this void lambda is valid C++.
      if (start < 0 || c.reply == Reply::ignore_range) return send_whole(fd);
      if (c.reply == Reply::wrong_range_start) return send_rest_from(fd, 0);
      // Asking from the end or beyond (the whole or over-long .part) gets a 416 that names the
      // real size.
      if (start >= size) {
        RawHttpServer::send_all(fd, head("416 Range Not Satisfiable",
                                         "Content-Range: bytes */" + std::to_string(size) + "\r\nContent-Length: 0\r\n"));
        return;
      }
      send_rest_from(fd, start);
    });
    TempFolder folder;
    write_file(folder / "f.bin.part", c.part);
    ASSERT_EQ(write_part_record(folder / "f.bin.part", {server.url("/f.bin"), "\"v1\""}), 0);
    DownloadJob job(server.url("/f.bin"), quick_settings());
    // Passes the real size where most calls pass -1, so the job knows in advance what a complete
    // .part must hold.
    const DownloadResult result = job.download(folder / "f.bin", false, size, nullptr);
    ASSERT_TRUE(result.error.ok()) << c.name << ": " << describe_download_error(result.error);
    EXPECT_TRUE(read_file(folder / "f.bin") == kContent) << c.name;
    // The digest covers the kept bytes, a restart's new ones alone, and a .part already whole.
    EXPECT_EQ(result.sha256, sha256_of(kContent)) << c.name;
    EXPECT_EQ(server.request_count(), c.expected_requests) << c.name;
    ASSERT_FALSE(starts.empty());
    // The first request always asks from the seeded .part's length, and its If-Range carries the
    // ETag from the record.
    EXPECT_EQ(starts.front(), static_cast<int64_t>(c.part.size())) << c.name;
    EXPECT_EQ(if_ranges.front(), "\"v1\"") << c.name;
    // A finished download removes its record in every case.
    EXPECT_FALSE(std::filesystem::exists(folder / "f.bin.part.meta")) << c.name;
  }
}

TEST(Download, ResumesAConnectionDroppedMidBodyToAnIdenticalFile) {
  // 153600 bytes: the first reply promises the full length but closes after this many, and the
  // retry must ask from exactly here.
  const size_t half = kContent.size() / 2;
  std::vector<int64_t> starts;
  RawHttpServer server([&](const RawRequest& request, int fd) {
    starts.push_back(range_start(request));
    if (starts.size() == 1) {
      RawHttpServer::send_all(fd, head("200 OK", "Content-Length: " + std::to_string(kContent.size()) + "\r\n") +
                                      kContent.substr(0, half));
      return;  // connection closed mid-body
    }
    // The retry's Range starts at the half already kept, and the reply sends only the rest.
    send_rest_from(fd, range_start(request));
  });
  TempFolder folder;
  DownloadJob job(server.url("/f.bin"), quick_settings());
  const DownloadResult result = job.download(folder / "f.bin", false, -1, nullptr);
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  EXPECT_TRUE(read_file(folder / "f.bin") == kContent);
  EXPECT_EQ(result.sha256, sha256_of(kContent));
  EXPECT_EQ(starts, (std::vector<int64_t>{-1, static_cast<int64_t>(half)}));
}

// The handler sends nothing and returns, so every attempt ends as a lost connection. After the
// first try and three retries the job gives up.
TEST(Download, RetriesADeadConnectionWithGrowingPausesThenGivesUp) {
  std::mutex arrivals_mutex;  // the server thread writes, the test reads while it still runs
  std::vector<std::chrono::steady_clock::time_point> arrivals;
  RawHttpServer server([&](const RawRequest&, int) {
    const std::lock_guard lock(arrivals_mutex);
    arrivals.push_back(std::chrono::steady_clock::now());
  });
  TempFolder folder;
  DownloadSettings settings = quick_settings();
  settings.first_retry_pause = std::chrono::milliseconds(20);
  DownloadJob job(server.url("/f.bin"), settings);
  const DownloadResult result = job.download(folder / "f.bin", false, -1, nullptr);
  EXPECT_EQ(result.error.failure, DownloadFailure::connection_lost);
  const std::lock_guard lock(arrivals_mutex);
  ASSERT_EQ(arrivals.size(), 4u);  // the first try and three retries
  for (size_t i = 1; i < arrivals.size(); ++i) {
    // Each pause must be at least double the one before: at least 20, then 40, then 80
    // milliseconds between arrivals.
    EXPECT_GE(arrivals[i] - arrivals[i - 1], settings.first_retry_pause * (1 << (i - 1))) << "pause " << i;
  }
  // No byte ever arrived, so no .part is kept for resuming.
  EXPECT_FALSE(std::filesystem::exists(folder / "f.bin.part"));  // nothing to resume
}

TEST(Download, CancelStopsAtOnceAndKeepsThePart) {
  // The server sends 1000 bytes at once, then one byte every 5 ms, so the download is still
  // running when the callback cancels.
  RawHttpServer server([&](const RawRequest&, int fd) {
    RawHttpServer::send_all(fd, head("200 OK", "Content-Length: " + std::to_string(kContent.size()) + "\r\n") +
                                    kContent.substr(0, 1000));
    // Then trickle until the client goes away.
    for (size_t i = 1000; i < kContent.size() && !server.stopping(); ++i) {
      // send_all fails once the client has closed, and that ends the trickle.
      if (!RawHttpServer::send_all(fd, kContent.substr(i, 1))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  TempFolder folder;
  DownloadJob job(server.url("/f.bin"), quick_settings());
  const DownloadResult result = job.download(folder / "f.bin", false, -1, [&](const DownloadProgress& p) {
    // Cancelling from inside the progress callback must make download() return cancelled instead
    // of reading on.
    if (p.bytes_done >= 1000) job.cancel();
  });
  EXPECT_EQ(result.error.failure, DownloadFailure::cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder / "f.bin"));
  const std::string part = read_file(folder / "f.bin.part");
  ASSERT_GE(part.size(), 1000u);
  // The kept .part is a true prefix of the content, so a later resume would be correct.
  EXPECT_EQ(part, kContent.substr(0, part.size()));
  // A later call on a cancelled job returns at once.
  EXPECT_EQ(job.probe().error.failure, DownloadFailure::cancelled);
}

// With a five-minute first retry pause, this test finishes quickly only if cancel() wakes the job
// out of the pause.
TEST(Download, CancelFromAnotherThreadInterruptsARetryPause) {
  // Atomic because the server thread increments it while the canceller thread polls it.
  std::atomic<int> arrivals{0};
  RawHttpServer server([&](const RawRequest&, int) { ++arrivals; });
  DownloadSettings settings = quick_settings();
  settings.first_retry_pause = std::chrono::minutes(5);
  DownloadJob job(server.url("/f.bin"), settings);
  TempFolder folder;
  std::thread canceller([&] {
    while (arrivals == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job.cancel();
  });
  const DownloadResult result = job.download(folder / "f.bin", false, -1, nullptr);
  canceller.join();
  EXPECT_EQ(result.error.failure, DownloadFailure::cancelled);
}

TEST(Download, ReportsErrorStatusAndEmptyFiles) {
  RawHttpServer server([&](const RawRequest& request, int fd) {
    if (request.target == "/empty") {
      RawHttpServer::send_all(fd, head("200 OK", "Content-Length: 0\r\n"));
    } else {
      // A 503 that never changes: all retries are spent and the last status is reported.
      RawHttpServer::send_all(fd, head("503 Service Unavailable", "Content-Length: 4\r\n") + "busy");
    }
  });
  TempFolder folder;
  const DownloadResult busy = DownloadJob(server.url("/busy"), quick_settings()).download(folder / "b", false, -1, nullptr);
  EXPECT_EQ(busy.error.failure, DownloadFailure::http_status);
  EXPECT_EQ(busy.error.http_status, 503);
  // The first try and three retries, as set in quick_settings.
  EXPECT_EQ(server.request_count(), 4);  // 503 is worth retrying
  EXPECT_FALSE(std::filesystem::exists(folder / "b.part"));

  // An empty body is no file: nothing is saved, and the .part it emptied goes with its record.
  write_file(folder / "e.part", "stale");
  ASSERT_EQ(write_part_record(folder / "e.part", {server.url("/empty"), "\"v1\""}), 0);
  // A zero-length 200 is treated as empty_body, and the stale .part and its record are removed,
  // leaving the folder with nothing in it.
  const DownloadResult empty = DownloadJob(server.url("/empty"), quick_settings()).download(folder / "e", false, 0, nullptr);
  EXPECT_EQ(empty.error.failure, DownloadFailure::empty_body);
  EXPECT_FALSE(empty.part_kept);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The body's first bytes decide: a web page where a document was expected is a failure that
// keeps the page's title and saves nothing; a ZIP served as ".pdf" is saved as ".zip".
TEST(Download, TheBodyIsCheckedBeforeItTakesItsName) {
  // An HTML page is sent under a .pdf name; the job reads its title into the error's detail.
  const std::string page = "<!DOCTYPE html>\n<html><head><title>请先登录</title></head><body>" +
                           std::string(10000, 'x') + "</body></html>";
  // Begins with the ZIP local-header signature, so the file is saved under .zip even though the
  // request asked for .pdf.
  const std::string zip = "PK\x03\x04" + kContent;
  RawHttpServer server([&](const RawRequest& request, int fd) {
    const std::string& body = request.target == "/page.pdf" ? page : zip;
    RawHttpServer::send_all(fd, head("200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
  });
  TempFolder folder;
  const DownloadResult refused =
      DownloadJob(server.url("/page.pdf"), quick_settings()).download(folder / "GB 1.pdf", false, -1, nullptr);
  EXPECT_EQ(refused.error.failure, DownloadFailure::not_a_document);
  EXPECT_EQ(refused.error.detail, "请先登录");
  EXPECT_EQ(describe_download_error(refused.error), "网站返回的是网页，不是文件：请先登录。");
  // A refused page leaves nothing: no final file, no .part, no record.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "no file, no .part, no record";

  // The user's own file sits at the renamed target, so the ZIP is numbered beside it, and the
  // user's bytes stay untouched.
  write_file(folder / "GB 2.zip", "mine");
  const DownloadResult renamed =
      DownloadJob(server.url("/zip.pdf"), quick_settings()).download(folder / "GB 2.pdf", false, -1, nullptr);
  ASSERT_TRUE(renamed.error.ok()) << describe_download_error(renamed.error);
  EXPECT_EQ(renamed.saved_as, folder / "GB 2 (1).zip");
  EXPECT_TRUE(read_file(folder / "GB 2 (1).zip") == zip);
  EXPECT_EQ(read_file(folder / "GB 2.zip"), "mine");
  EXPECT_FALSE(std::filesystem::exists(folder / "GB 2.pdf"));
  EXPECT_FALSE(std::filesystem::exists(folder / "GB 2.pdf.part"));
}

// Only a document is kept: a page in any dress, text, blanks, a body sent as text/html without a
// document's signature, and a body compressed for the transfer are failures with their reason,
// and leave no file, no .part and no record. A document is kept whatever its type says.
TEST(Download, KeepsOnlyADocumentAndNeverABodyAsItCameCompressed) {
  // Starts with the gzip magic bytes, so the stream can be spotted even without a Content-Encoding
  // header.
  const std::string gzip = "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03"s + kContent;
  // Starts with the "%PDF-" header, the document signature that wins over a text/html type.
  const std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"s + kContent;
  struct Case {
    const char* what;
    std::string headers;
    std::string body;
    DownloadFailure failure;
    std::string detail;
  };
  // Any Content-Encoding other than identity fails as encoded_body with the encoding as detail,
  // whatever the type. HTML-like bodies fail as not_a_document, even after 5000 blanks or with an
  // octet-stream type. Only a detail taken from a title is expected, and blanks alone count as
  // empty.
  const Case cases[] = {
      {"a log-in page sent gzip-encoded", "Content-Type: text/html\r\nContent-Encoding: gzip\r\n", gzip,
       DownloadFailure::encoded_body, "gzip"},
      {"a PDF sent gzip-encoded", "Content-Type: application/pdf\r\nContent-Encoding: gzip\r\n", gzip,
       DownloadFailure::encoded_body, "gzip"},
      {"a body sent br-encoded", "Content-Encoding: br\r\n", kContent, DownloadFailure::encoded_body, "br"},
      {"a gzip stream without an encoding", "Content-Type: application/pdf\r\n", gzip,
       DownloadFailure::encoded_body, "gzip"},
      {"a refresh to the log-in page", "Content-Type: application/octet-stream\r\n",
       "<meta http-equiv=\"refresh\" content=\"0;url=/login.aspx\">", DownloadFailure::not_a_document, ""},
      {"a bare title", "", "<title>请登录</title>请先登录后下载", DownloadFailure::not_a_document, "请登录"},
      {"a table", "", "<table><tr><td>下载次数已用完</td></tr></table>", DownloadFailure::not_a_document, ""},
      {"binary bytes served as text/html", "Content-Type: text/html; charset=utf-8\r\n", kContent,
       DownloadFailure::not_a_document, ""},
      {"a page after 5000 blanks", "", std::string(5000, ' ') + "<html><title>x</title>",
       DownloadFailure::not_a_document, ""},
      {"blanks only", "", " \r\n", DownloadFailure::empty_body, ""},
      {"a PDF served as text/html", "Content-Type: text/html\r\n", pdf, DownloadFailure::none, ""},
      {"a PDF with the identity encoding", "Content-Encoding: identity\r\n", pdf, DownloadFailure::none, ""},
  };
  for (const Case& c : cases) {
    RawHttpServer server([&](const RawRequest&, int fd) {
      RawHttpServer::send_all(
          fd, head("200 OK", c.headers + "Content-Length: " + std::to_string(c.body.size()) + "\r\n") + c.body);
    });
    TempFolder folder;
    const DownloadResult result =
        DownloadJob(server.url("/f.pdf"), quick_settings()).download(folder / "GB 1.pdf", false, -1, nullptr);
    EXPECT_EQ(result.error.failure, c.failure) << c.what << ": " << describe_download_error(result.error);
    // Kept cases check the saved bytes and digest and skip the failure checks that follow.
    if (c.failure == DownloadFailure::none) {
      EXPECT_TRUE(read_file(folder / "GB 1.pdf") == c.body) << c.what;
      EXPECT_EQ(result.sha256, sha256_of(c.body)) << c.what;
      continue;
    }
    EXPECT_EQ(result.error.detail, c.detail) << c.what;
    EXPECT_FALSE(result.part_kept) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << c.what << ": no file, no .part, no record";
  }
  DownloadError encoded;
  encoded.failure = DownloadFailure::encoded_body;
  encoded.detail = "gzip";
  // The description puts the encoding from the detail into the message.
  EXPECT_EQ(describe_download_error(encoded), "网站发来的是压缩过的内容（gzip），不是文件本身，没有保存。");
}

// A name cut to the longest a download takes, numbered twice (by the batch, then beside a .part
// that is not this download's), still leaves room for its ".part.meta".
TEST(Download, ANumberedLongNameStillHasRoomForItsRecord) {
  RawHttpServer server([&](const RawRequest&, int fd) { send_whole(fd); });
  TempFolder folder;
  const std::string numbered = std::string(234, 'a') + " (1).pdf";  // 238 bytes, numbered once
  // A .part with no record and content of its own belongs to another download, so the job must
  // pick a further numbered name and leave those bytes alone.
  write_file(folder / (numbered + ".part"), "somebody else's bytes");
  const DownloadResult result =
      DownloadJob(server.url("/a.pdf"), quick_settings()).download(folder / numbered, false, -1, nullptr);
  ASSERT_TRUE(result.error.ok()) << describe_download_error(result.error);
  // Ten bytes are kept free for ".part.meta" within the 255-byte limit for a name.
  EXPECT_LE(result.saved_as.filename().string().size() + 10, 255u);
  EXPECT_TRUE(result.saved_as.filename().string().ends_with(" (1).pdf"));
  EXPECT_TRUE(read_file(result.saved_as) == kContent);
  EXPECT_EQ(read_file(folder / (numbered + ".part")), "somebody else's bytes");
}

// A finished file never takes the name of a .part or of a record, and nothing at those names
// that this download did not make is written, renamed or removed.
TEST(Download, NamesOfPartsAndRecordsAreNeverAFinishedFilesOrReplaced) {
  RawHttpServer server([&](const RawRequest&, int fd) { send_whole(fd); });
  TempFolder folder;
  const DownloadResult meta =
      DownloadJob(server.url("/m"), quick_settings()).download(folder / "Doc.pdf.part.meta", false, -1, nullptr);
  ASSERT_TRUE(meta.error.ok()) << describe_download_error(meta.error);
  EXPECT_EQ(meta.saved_as, folder / "Doc.pdf.part_meta");
  const DownloadResult part =
      DownloadJob(server.url("/p"), quick_settings()).download(folder / "Doc.pdf.PART", true, -1, nullptr);
  ASSERT_TRUE(part.error.ok()) << describe_download_error(part.error);
  EXPECT_EQ(part.saved_as, folder / "Doc.pdf_PART");

  // The user's own files under a record's and a .part's name. An empty .part made just now
  // without a record is taken for another download's being set up, and waited for.
  write_file(folder / "g.bin.part", "");
  // A fresh empty .part with no record is taken for another job being set up, so this download
  // fails as file_busy instead of taking the name.
  EXPECT_EQ(DownloadJob(server.url("/x"), quick_settings()).download(folder / "g.bin", false, -1, nullptr).error.failure,
            DownloadFailure::file_busy);
  // Backdated by a minute, the same empty .part no longer counts as a setup in progress, so the
  // next download steps around it with a numbered name.
  std::filesystem::last_write_time(folder / "g.bin.part",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
  write_file(folder / "f.bin.part.meta", "the user's notes");
  for (const char* name : {"f.bin", "g.bin"}) {
    const DownloadResult result =
        DownloadJob(server.url("/x"), quick_settings()).download(folder / name, false, -1, nullptr);
    ASSERT_TRUE(result.error.ok()) << name << ": " << describe_download_error(result.error);
    // std::string(name, 1) keeps the first character, so the expected names are "f (1).bin" and "g
    // (1).bin".
    EXPECT_EQ(result.saved_as.filename().string(), std::string(name, 1) + " (1).bin");
    EXPECT_TRUE(read_file(result.saved_as) == kContent);
  }
  EXPECT_EQ(read_file(folder / "f.bin.part.meta"), "the user's notes");
  EXPECT_TRUE(std::filesystem::exists(folder / "g.bin.part"));
  // f.bin itself is never made, because the user's file at its record name keeps that name taken.
  EXPECT_FALSE(std::filesystem::exists(folder / "f.bin"));
}

TEST(Download, NeverOverwritesAFileSilently) {
  RawHttpServer server([&](const RawRequest&, int fd) { send_whole(fd); });
  TempFolder folder;
  write_file(folder / "a.pdf", "mine");
  // Without replace, a taken name is numbered and the existing file is left as it was.
  const DownloadResult kept = DownloadJob(server.url("/a.pdf"), quick_settings()).download(folder / "a.pdf", false, -1, nullptr);
  ASSERT_TRUE(kept.error.ok());
  EXPECT_EQ(kept.saved_as, folder / "a (1).pdf");
  EXPECT_EQ(read_file(folder / "a.pdf"), "mine");
  EXPECT_TRUE(read_file(folder / "a (1).pdf") == kContent);

  // With replace set, the same target is overwritten.
  const DownloadResult replaced = DownloadJob(server.url("/a.pdf"), quick_settings()).download(folder / "a.pdf", true, -1, nullptr);
  ASSERT_TRUE(replaced.error.ok());
  EXPECT_EQ(replaced.saved_as, folder / "a.pdf");
  EXPECT_TRUE(read_file(folder / "a.pdf") == kContent);
}

// A download that may not go beside a taken name (a batch's, which picks its names itself) asks
// for nothing and leaves no .part; one that may replace the file still does.
TEST(Download, ATakenTargetIsRefusedBeforeAnyRequestWhenAsked) {
  RawHttpServer server([&](const RawRequest&, int fd) { send_whole(fd); });
  TempFolder folder;
  write_file(folder / "a.pdf", "mine");
  DownloadSettings settings = quick_settings();
  settings.refuse_taken_target = true;
  const DownloadResult refused = DownloadJob(server.url("/a.pdf"), settings).download(folder / "a.pdf", false, -1, nullptr);
  EXPECT_EQ(refused.error.failure, DownloadFailure::name_taken);
  // The refusal happens before any network request, so the server counts nothing.
  EXPECT_EQ(server.request_count(), 0);
  EXPECT_EQ(read_file(folder / "a.pdf"), "mine");
  EXPECT_FALSE(std::filesystem::exists(folder / "a.pdf.part"));
  EXPECT_FALSE(std::filesystem::exists(folder / "a.pdf.part.meta"));

  // Passing replace lets the same settings write over the taken name.
  const DownloadResult replaced = DownloadJob(server.url("/a.pdf"), settings).download(folder / "a.pdf", true, -1, nullptr);
  ASSERT_TRUE(replaced.error.ok()) << describe_download_error(replaced.error);
  EXPECT_TRUE(read_file(folder / "a.pdf") == kContent);
}

TEST(PartFile, ASecondWriterOfTheSameFileIsRefused) {
  TempFolder folder;
  PartFileOpening first = PartFile::open(folder / "x.part");
  ASSERT_TRUE(first.file.has_value());
  // The first opening is still alive, so a second writer of the same path is refused as busy.
  PartFileOpening second = PartFile::open(folder / "x.part");
  EXPECT_FALSE(second.file.has_value());
  EXPECT_EQ(second.error.failure, DownloadFailure::file_busy);
}

}  // namespace
}  // namespace tolvaren
