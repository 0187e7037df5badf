// A search that fails on the way to the site names its cause and points to `tolvaren-cli check`,
// in search and get --search alike; only a results page without hits keeps the window's words.
// A wait the site asks for is shown as it begins.
#include <chrono>
#include <string>

#include "app/texts.h"
#include "cli/tests/cli_fixture.h"
#include "tests/faults/hostile_site.h"
#include "tests/support/raw_http_server.h"
#include "tests/support/test_site.h"
#include "text/charset.h"

namespace tolvaren::cli::testing {
namespace {

using namespace std::chrono_literals;
using tolvaren::testing::RawHttpServer;
using tolvaren::testing::RawRequest;
using tolvaren::testing::RefusingPort;
using tolvaren::testing::TestSite;
using tolvaren::testing::UnreachablePort;

constexpr char kSeeCheck[] = " (tolvaren-cli check shows where the road to the site breaks)";

TEST_F(CliTest, AFailedSearchNamesItsCause) {
  RefusingPort refusing;
  UnreachablePort unreachable;
  TestSite broken;
  broken.page("/search.aspx?searchtype=0&Keyword=GB", "<html><body>Server Error</body></html>", 500);
  TestSite missing;  // answers 404 to everything, as the site answers a search without hits
  TestSite empty;
  empty.page("/search.aspx?searchtype=0&Keyword=GB", "<html><body>没有</body></html>");
  page_limits_.connect_timeout = 300ms;
  page_limits_.stall_timeout = 300ms;
  struct Case {
    std::string site;
    std::string words;
  };
  const Case cases[] = {
      {refusing.host(), std::string("the site refused the connection") + kSeeCheck},
      {"no-such-host.invalid", std::string("the site's name does not resolve") + kSeeCheck},
      {unreachable.host(), std::string("the site did not answer in time") + kSeeCheck},
      {broken.host(), std::string("the site answered HTTP status 500") + kSeeCheck},
      {missing.host(), "Nothing came back: the search failed!"},
      {empty.host(), "Nothing came back: the search failed!"},
  };
  for (const Case& c : cases) {
    const CliResult search = run({"--site", c.site, "search", "GB"});
    EXPECT_EQ(search.code, kExitFailed) << c.site;
    EXPECT_EQ(search.err, c.words + "\n") << c.site;
    const CliResult get = run({"--site", c.site, "get", "-o", folder_.string(), "--search", "GB"});
    EXPECT_EQ(get.code, kExitFailed) << c.site;
    EXPECT_EQ(get.err, "tolvaren-cli: GB: " + c.words + "\n") << c.site;
  }
}

// A results page answered 429: each wait is shown as it begins, and the end names the status
// and the wait the site still asks for.
TEST_F(CliTest, ASearchTheSiteAsksToWaitShowsTheWait) {
  RawHttpServer busy([](const RawRequest&, int fd) {
    RawHttpServer::send_all(fd, "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 1\r\n"
                                "Content-Length: 0\r\nConnection: close\r\n\r\n");
  });
  page_limits_.site_wait_retries = 1;
  const std::string end = "the site answered HTTP status 429, the site asks to wait 1 s" + std::string(kSeeCheck);
  const CliResult search = run({"--site", busy.host(), "search", "GB"});
  EXPECT_EQ(search.code, kExitFailed);
  EXPECT_EQ(search.err, "the site asks to wait 1 s\n" + end + "\n");
  const CliResult get = run({"--site", busy.host(), "get", "-o", folder_.string(), "--search", "GB"});
  EXPECT_EQ(get.code, kExitFailed);
  EXPECT_EQ(get.err, "the site asks to wait 1 s\ntolvaren-cli: GB: " + end + "\n");
}

}  // namespace
}  // namespace tolvaren::cli::testing
