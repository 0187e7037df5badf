// fetch_page after a 429 or 503: it waits as the site asks and asks again, within its budget.
#include "site/page_fetch.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/raw_http_server.h"

namespace tolvaren {
namespace {

using testing::RawHttpServer;
using testing::RawRequest;

std::string reply(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(PageFetch, AsksAgainAfterA429WithRetryAfterAndA503WithoutIt) {
  for (const std::string busy : {"429 Too Many Requests\r\nRetry-After: 1", "503 Service Unavailable"}) {
    RawHttpServer server([&](const RawRequest&, int fd) {
      RawHttpServer::send_all(fd, server.request_count() == 1 ? reply(busy, "", "busy")
                                                              : reply("200 OK", "", "page"));
    });
    RequestPacer pacer(std::chrono::milliseconds(0));
    PageFetchLimits limits;
    limits.pacer = &pacer;
    const FetchedPage page = fetch_page(Text(server.url("/p")), limits, nullptr);
    EXPECT_TRUE(page.whole()) << busy;
    EXPECT_EQ(page.status, 200) << busy;
    EXPECT_EQ(page.body.view(), "page") << busy;
    EXPECT_EQ(server.request_count(), 2) << busy;
  }
}

TEST(PageFetch, GivesUpOnABusySiteAfterItsBudget) {
  RawHttpServer server([&](const RawRequest&, int fd) {
    RawHttpServer::send_all(fd, reply("429 Too Many Requests", "Retry-After: 0\r\n", "busy"));
  });
  PageFetchLimits limits;  // no pacer: the fetch sleeps by itself
  limits.site_wait_retries = 2;
  const FetchedPage page = fetch_page(Text(server.url("/p")), limits, nullptr);
  EXPECT_EQ(page.status, 429);
  EXPECT_EQ(server.request_count(), 3);
}

// The waits of one page are bounded in all, however often the site asks to wait.
TEST(PageFetch, WaitsNoLongerInAllThanItsBudget) {
  RawHttpServer server([&](const RawRequest&, int fd) {
    RawHttpServer::send_all(fd, reply("429 Too Many Requests", "Retry-After: 1\r\n", "busy"));
  });
  PageFetchLimits limits;
  limits.site_wait_retries = 3;
  limits.site_wait_budget = std::chrono::milliseconds(1500);  // one wait of a second, not two
  const FetchedPage page = fetch_page(Text(server.url("/p")), limits, nullptr);
  EXPECT_EQ(page.status, 429);
  EXPECT_EQ(server.request_count(), 2);
}

}  // namespace
}  // namespace tolvaren
