/*
 * Tests parse_request_delay and start_network: the accepted delay forms, the order flag, then
 * settings file, then default, and the one-line refusals for bad proxies and delays. The fixture
 * points XDG_CONFIG_HOME and APPDATA at a temporary folder, so the settings file read is always
 * one the test wrote.
 */
#include "settings/network_option.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/temp_folder.h"

namespace tolvaren::testing {
namespace {

TEST(RequestDelay, TakesDecimalSecondsInRangeOnly) {
  EXPECT_EQ(parse_request_delay("0"), 0.0);
  EXPECT_EQ(parse_request_delay("1.5"), 1.5);
  EXPECT_EQ(parse_request_delay(".25"), 0.25);
  EXPECT_EQ(parse_request_delay("3600"), 3600.0);
  // Refused forms include a sign, an exponent, inf and nan, a leading blank, and values just over
  // 3600.
  for (const char* bad : {"", ".", "-1", "+1", "1e3", "inf", "nan", "1.2.3", " 1", "3600.5", "x"}) {
    EXPECT_EQ(parse_request_delay(bad), std::nullopt) << bad;
  }
}

class NetworkChoice : public ::testing::Test {
 protected:
  EnvironmentLookup env() {
    // Unset names return null. The returned pointer stays valid while vars_ is unchanged.
    return [this](const char* name) -> const char* {
      const auto found = vars_.find(name);
      return found == vars_.end() ? nullptr : found->second.c_str();
    };
  }
  void write_settings(const std::string& text) {
    std::filesystem::create_directories(folder_.path() / "tolvaren");
    std::ofstream(folder_.path() / "tolvaren" / "tolvaren.conf") << text;
  }
  // folder_ is declared before vars_, so it is built first; vars_'s initializer reads
  // folder_.path().
  TempFolder folder_;
  // The settings folder on Linux and on Windows alike.
  std::map<std::string, std::string> vars_{{"XDG_CONFIG_HOME", folder_.path().string()},
                                           {"APPDATA", folder_.path().string()}};
};

TEST_F(NetworkChoice, FlagBeforeFileBeforeEnvironment) {
  // Without flags and without a file, the proxy is nullopt and the delay is 0.
  ProgramNetwork none = start_network("p", std::nullopt, std::nullopt, env());
  EXPECT_TRUE(none.ok());
  EXPECT_EQ(none.proxy, std::nullopt);  // the environment's
  EXPECT_EQ(none.delay_seconds, 0);

  // Each write replaces the whole file.
  write_settings("proxy=http://file:1\nrequest_delay=2\n");
  ProgramNetwork file = start_network("p", std::nullopt, std::nullopt, env());
  EXPECT_EQ(file.proxy, "http://file:1");
  EXPECT_EQ(file.delay_seconds, 2);

  // Flags beat the file; an empty proxy flag means no proxy, not the file's or the environment's.
  ProgramNetwork flags = start_network("p", std::string(""), std::string("0.5"), env());
  EXPECT_EQ(flags.proxy, "");  // none
  EXPECT_EQ(flags.delay_seconds, 0.5);

  // An empty "proxy=" line also means no proxy, distinct from no line at all.
  write_settings("proxy=\n");
  EXPECT_EQ(start_network("p", std::nullopt, std::nullopt, env()).proxy, "");
}

TEST_F(NetworkChoice, RefusesBadValuesWithOneLine) {
  // A flag's refusal names the flag.
  EXPECT_EQ(start_network("p", std::string("a b"), std::nullopt, env()).refusal,
            "p: --proxy: not a proxy address\n");
  EXPECT_EQ(start_network("p", std::nullopt, std::string("-1"), env()).refusal,
            "p: --delay: -1 is not a number of seconds from 0 to 3600\n");
  write_settings("request_delay=soon\n");
  const ProgramNetwork file = start_network("p", std::nullopt, std::nullopt, env());
  EXPECT_FALSE(file.ok());
  // A file's refusal is only required to name its line.
  EXPECT_NE(file.refusal.find("request_delay="), std::string::npos);
}

// A proxy is an address libcurl can use as one; anything else is refused at the start, not
// reported later as a proxy that refuses the connection.
TEST_F(NetworkChoice, TakesOnlyProxyAddresses) {
  // Accepted forms include the empty string, a bare host with or without port, upper-case schemes,
  // user information, bracketed IPv6 hosts and socks schemes.
  for (const char* good :
       {"", "http://127.0.0.1:3128", "127.0.0.1:3128", "proxy.example", "HTTP://p.example:8080/",
        "https://user:pw@p.example:1", "socks5h://[::1]:1080", "http://[::1]", "socks4a://p:65535"}) {
    EXPECT_TRUE(start_network("p", std::string(good), std::nullopt, env()).ok()) << good;
  }
  for (const char* bad :
       {"ftp://p.example:21", "http://[::1", "://", "://p.example", "http://p.example:99999",
        "http://p.example:0", "http://p.example:", "http://:3128", "http://", "http://[]:1",
        "http://p.example/path", "http://p ex", "http://p.example:80x", "file:///etc/passwd"}) {
    EXPECT_EQ(start_network("p", std::string(bad), std::nullopt, env()).refusal,
              "p: --proxy: not a proxy address\n")
        << bad;
  }
  // A value from the file is checked like a flag.
  write_settings("proxy=ftp://p.example\n");
  EXPECT_NE(start_network("p", std::nullopt, std::nullopt, env()).refusal.find("not a proxy address"),
            std::string::npos);
}

}  // namespace
}  // namespace tolvaren::testing
