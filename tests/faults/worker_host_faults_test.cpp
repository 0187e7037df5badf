// Links and paths from the site that try to send the resolution's requests to another port or
// host. The row's column 1 is the site host followed by the hit's link, so a link can extend the
// host part; the requests go to the configured site host all the same, and a second loopback
// server on another port, which would answer as the site does, receives nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/worker_rig.h"

namespace tolvaren::testing {
namespace {

void expect_detail_page_failed(const Outcome& o) {
  // 第1次解析地址失败，请重试！ then 解析下载地址失败，错误代码001！
  EXPECT_EQ(o.messages, std::vector<Text>{Text(texts::kDetailPageFailed)});
  EXPECT_EQ(o.statuses, (std::vector<Text>{Text(texts::kResolving), Text(texts::kResolveFailed)}));
}

// Answers every request as the site would, so that a request sent here would resolve.
void act_as_the_site(HostileSite& server) {
  server.on("/dl", page(download_page("evil.example/x.exe")));
  server.on_any(page(detail_page("dl")));
}

TEST(WorkerHostFaults, ALinkThatExtendsTheHostSendsNoRequestAnywhere) {
  HostileSite other;  // 127.0.0.1, another port
  HostileSite other_address("127.0.0.2");
  act_as_the_site(other);
  act_as_the_site(other_address);
  const std::string port = std::to_string(other.port());
  struct Case {
    const char* name;
    std::string link;  // as the site wrote it in the hit
  };
  const Case cases[] = {
      {"another port", ":" + port + "/d.html"},
      {"user part before another host", "@" + other.host() + "/d.html"},
      {"more host labels", ".localhost:" + port + "/d.html"},
      {"a query naming another address", "?ret=http://" + other_address.host() + "/x"},
      {"a full address as the link", "http://" + other.host() + "/d.html"},
      {"a query without a path", "?ret=http://" + other.host() + "/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    act_as_the_site(rig.site);
    const std::string cell = rig.site.host() + c.link;
    const Outcome o = rig.resolve(cell, std::string("detail link: ") + c.name);
    expect_clean_end(o);
    expect_detail_page_failed(o);
    EXPECT_EQ(o.rows.back().second, Text(cell));  // the row keeps the text as it was built
    EXPECT_TRUE(rig.site.requests().empty());
  }
  EXPECT_TRUE(other.requests().empty());
  EXPECT_TRUE(other_address.requests().empty());
}

TEST(WorkerHostFaults, AnAddressInTheLinksPathOrQueryStaysThePathOnTheSite) {
  HostileSite other;
  act_as_the_site(other);
  struct Case {
    const char* name;
    std::string path;  // after the site host; also the request target
  };
  const Case cases[] = {
      {"address in the query", "/d.html?ret=http://" + other.host() + "/x"},
      {"scheme-relative path", "//" + other.host() + "/d.html"},
      {"user part in the path", "/@" + other.host() + "/d.html"},
      {"full address in the path", "/http://" + other.host() + "/d.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    act_as_the_site(rig.site);
    const Outcome o = rig.resolve(rig.site.host() + c.path, std::string("detail path: ") + c.name);
    expect_clean_end(o);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_EQ(o.statuses.back(), Text("http://evil.example/x.exe"));
    EXPECT_EQ(rig.site.requests(), (std::vector<std::string>{c.path, "/dl"}));
  }
  EXPECT_TRUE(other.requests().empty());
}

TEST(WorkerHostFaults, ADownloadPathNamingAnotherPortStaysOnTheSite) {
  HostileSite other;
  act_as_the_site(other);
  const std::string port = std::to_string(other.port());
  struct Case {
    const char* name;
    std::string path;    // between open(' and ')
    std::string target;  // the request target the site receives
  };
  const Case cases[] = {
      {"a port", ":" + port + "/dl", "/:" + port + "/dl"},
      {"a query naming another port", "?ret=http://" + other.host() + "/dl",
       "/?ret=http://" + other.host() + "/dl"},
      {"a fragment before another host", "#@" + other.host() + "/dl", "/"},
  };
  for (const Case& c : cases) expect_download_path_stays_on_the_site(c.name, c.path, c.target);
  EXPECT_TRUE(other.requests().empty());
}

}  // namespace
}  // namespace tolvaren::testing
