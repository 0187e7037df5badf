// The proxy a plain http request goes through, named as libcurl would choose it, and the proxy's
// own address to connect to.
#include "http/proxy_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tolvaren {
namespace {

TEST(ProxyChoice, HostPortOfAProxyAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:3128", "127.0.0.1:3128"},
      {"127.0.0.1:3128", "127.0.0.1:3128"},
      {"http://user:secret@proxy.example:8080/", "proxy.example:8080"},  // no password shown
      {"http://proxy.example", "proxy.example:1080"},
      {"https://proxy.example", "proxy.example:443"},
      {"socks5h://[::1]:1080", "[::1]:1080"},
      {"http://[::1]", "[::1]:1080"},
      {"http://", ""},
  };
  for (const auto& [proxy, host_port] : cases) EXPECT_EQ(proxy_host_port(proxy), host_port) << proxy;
}

TEST(ProxyChoice, TheEnvironmentsProxyForAHostAsLibcurlReadsIt) {
  for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
    ::unsetenv(name);
  }
  EXPECT_EQ(http_proxy_for(ProxyChoice::direct(), "site.example"), "");
  EXPECT_EQ(http_proxy_for(ProxyChoice::through("http://p:1"), "site.example"), "http://p:1");

  ::setenv("http_proxy", "http://env:3128", 1);
  ::setenv("no_proxy", "other.example, .intra.example", 1);
  EXPECT_EQ(http_proxy_for(ProxyChoice::from_environment(), "site.example"), "http://env:3128");
  EXPECT_EQ(http_proxy_for(ProxyChoice::from_environment(), "other.example"), "");
  EXPECT_EQ(http_proxy_for(ProxyChoice::from_environment(), "a.intra.example"), "");
  EXPECT_EQ(http_proxy_for(ProxyChoice::from_environment(), "notintra.example"), "http://env:3128");
  ::setenv("no_proxy", "*", 1);
  EXPECT_EQ(http_proxy_for(ProxyChoice::from_environment(), "site.example"), "");
  ::unsetenv("no_proxy");
  ::unsetenv("http_proxy");
  ::setenv("ALL_PROXY", "socks5://all:1080", 1);
  EXPECT_EQ(http_proxy_for(ProxyChoice::from_environment(), "site.example"), "socks5://all:1080");
  ::unsetenv("ALL_PROXY");
  EXPECT_EQ(http_proxy_for(ProxyChoice::from_environment(), "site.example"), "");
}

}  // namespace
}  // namespace tolvaren
