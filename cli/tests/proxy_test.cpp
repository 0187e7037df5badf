// tolvaren-cli through a proxy: every request of a search, a resolution and a download goes
// through it, and a proxy that refuses or wants a password is named.
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/texts.h"
#include "cli/tests/cli_fixture.h"
#include "tests/support/forwarding_proxy.h"
#include "text/charset.h"
#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/pages.h"

namespace tolvaren::cli::testing {
namespace {

using tolvaren::testing::ForwardingProxy;

// Converts a text constant held as GBK bytes into UTF-8, so that texts:: messages can be compared
// with what the program prints.
std::string utf8(const char* gbk) { return gbk_to_utf8(gbk); }

bool logged(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST_F(CliTest, SearchResolveAndDownloadAllGoThroughTheProxy) {
  ForwardingProxy proxy;
  const demo::Standard& first = demo::catalogue()[0];
  const std::string link = site_->host() + demo::detail_path(first);
  const std::string prefix = "GET http://" + site_->host();

  // Before the subcommand...
  const CliResult search = run({"--site", site_->host(), "--proxy", proxy.address(), "search", "国家"});
  ASSERT_EQ(search.code, kExitOk) << search.err;
  EXPECT_TRUE(logged(proxy.request_lines(), prefix + "/search.aspx?"));

  // ...and after it.
  const CliResult resolve = run_on_site({"resolve", link, "--proxy", proxy.address()});
  ASSERT_EQ(resolve.code, kExitOk) << resolve.err;
  EXPECT_TRUE(logged(proxy.request_lines(), prefix + demo::detail_path(first)));

  const std::filesystem::path out = folder_ / "out";
  const CliResult get = run_on_site({"--proxy", proxy.address(), "get", "-o", out.string(), link});
  ASSERT_EQ(get.code, kExitOk) << get.err;
  // The demo site serves a standard's file at /files/ID.pdf; an id of 7 would give "/files/7.pdf".
  const std::string file = "/files/" + std::to_string(first.id) + ".pdf";
  EXPECT_TRUE(logged(proxy.request_lines(), prefix + file));
  // The first line of get's standard output is the saved path, and that file's bytes must equal
  // the demo site's file for the standard.
  EXPECT_EQ(read_file(std::filesystem::path(lines_of(get.out).at(0))), demo::standard_file(first));
}

// http_proxy is set in this test process's environment around both runs. The second run's empty
// --proxy turns the environment's proxy off.
TEST_F(CliTest, TheEnvironmentsProxyUnlessNoneIsAsked) {
  ForwardingProxy proxy;
  ::setenv("http_proxy", proxy.address().c_str(), 1);
  const CliResult from_environment = run_on_site({"search", "国家"});
  const CliResult none = run_on_site({"--proxy", "", "search", "国家"});
  ::unsetenv("http_proxy");
  EXPECT_EQ(from_environment.code, kExitOk) << from_environment.err;
  EXPECT_EQ(none.code, kExitOk) << none.err;
  // One line in total: the search under http_proxy made a single request, and the run with --proxy
  // "" sent nothing through the proxy.
  EXPECT_EQ(proxy.request_lines().size(), 1u);  // the first search only
}

// Each proxy problem is tried through search, resolve --json and get --search, and each must end
// with kExitFailed and the same words. The words are the texts:: constant converted by utf8.
TEST_F(CliTest, AProxyThatRefusesOrWantsAPasswordIsNamed) {
  speak_chinese();
  ForwardingProxy wants_password(ForwardingProxy::Mode::require_password);
  const std::string link = site_->host() + demo::detail_path(demo::catalogue()[0]);
  struct Case {
    std::string proxy;
    const char* words;
  };
  // Port 1 of the loopback: nothing listens there.
  for (const Case& c : {Case{wants_password.address(), texts::kProxyNeedsPassword},
                        Case{"http://127.0.0.1:1", texts::kProxyRefused}}) {
    const CliResult search = run_on_site({"--proxy", c.proxy, "search", "国家"});
    EXPECT_EQ(search.code, kExitFailed);
    // search writes the bare words as the only line on standard error.
    EXPECT_EQ(search.err, utf8(c.words) + "\n") << c.proxy;
    const CliResult resolve = run_on_site({"--proxy", c.proxy, "resolve", "--json", link});
    EXPECT_EQ(resolve.code, kExitFailed);
    // resolve --json puts the words in the first element's "reason" field on standard output.
    EXPECT_EQ(nlohmann::json::parse(resolve.out).at(0)["reason"], utf8(c.words)) << c.proxy;
    const CliResult get =
        run_on_site({"--proxy", c.proxy, "get", "-o", folder_.string(), "--search", "国家"});
    EXPECT_EQ(get.code, kExitFailed);
    // get prefixes the words with the program's name and the search keyword that failed.
    EXPECT_EQ(get.err, "tolvaren-cli: 国家: " + utf8(c.words) + "\n") << c.proxy;
  }
}

// What libcurl could not use as a proxy is refused at the start, before any request.
TEST_F(CliTest, WhatIsNoProxyAddressIsRefusedAtTheStart) {
  // Cases: an ftp scheme, an IPv6 host missing its closing bracket, a bare scheme separator, and
  // port 99999, which is past the largest TCP port of 65535.
  for (const char* bad : {"ftp://127.0.0.1:21", "http://[::1", "://", "http://127.0.0.1:99999"}) {
    const CliResult r = run_on_site({"--proxy", bad, "search", "国家"});
    EXPECT_EQ(r.code, kExitUsage) << bad;
    // Empty output shows the address was refused before any search result could be printed.
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_EQ(r.err, "tolvaren-cli: --proxy: not a proxy address\n") << bad;
  }
}

// check goes the way the requests go: every step through the proxy, the first one to the proxy
// itself (named), and a proxy's refusal or its 407 named in the report's words.
TEST_F(CliTest, CheckGoesThroughTheProxyAndNamesIt) {
  ForwardingProxy proxy;
  const std::string proxy_host = proxy.address().substr(std::string("http://").size());
  const CliResult r = run_on_site({"--proxy", proxy.address(), "check"});
  ASSERT_EQ(r.code, kExitOk) << r.out << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  // check prints five lines. The first names the site, the proxy and, in brackets, the address
  // reached.
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_NE(lines[0].find("✓  " + site_->host() + " through the proxy " + proxy_host + " (127.0.0.1)"),
            std::string::npos)
      << lines[0];
  const std::string prefix = "GET http://" + site_->host();
  EXPECT_TRUE(logged(proxy.request_lines(), prefix + "/search.aspx?"));
  EXPECT_TRUE(logged(proxy.request_lines(), prefix + "/files/"));  // the file's step too

  ::setenv("http_proxy", proxy.address().c_str(), 1);
  // No --proxy here, so check must pick up http_proxy from the environment and name that proxy.
  const CliResult from_environment = run_on_site({"check"});
  ::unsetenv("http_proxy");
  EXPECT_EQ(from_environment.code, kExitOk) << from_environment.out;
  EXPECT_NE(from_environment.out.find("through the proxy " + proxy_host), std::string::npos)
      << from_environment.out;
}

// With the password proxy, the first line still passes and the results line reports 407. With
// nothing on port 1, the site line itself fails. Both runs still print all five lines and exit
// with kExitFailed.
TEST_F(CliTest, CheckNamesAProxyThatRefusesOrWantsAPassword) {
  ForwardingProxy wants_password(ForwardingProxy::Mode::require_password);
  CliResult r = run_on_site({"--proxy", wants_password.address(), "check"});
  EXPECT_EQ(r.code, kExitFailed);
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_NE(lines[0].find("✓"), std::string::npos) << lines[0];
  // 407 is HTTP's Proxy Authentication Required status.
  EXPECT_TRUE(lines[1].starts_with("results  ✗  the proxy wants a password (407)")) << lines[1];

  r = run_on_site({"--proxy", "http://127.0.0.1:1", "check"});
  EXPECT_EQ(r.code, kExitFailed);
  lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_TRUE(lines[0].starts_with("site     ✗  the proxy refused the connection: " +
                                   site_->host() + " through the proxy 127.0.0.1:1"))
      << lines[0];
}

}  // namespace
}  // namespace tolvaren::cli::testing
