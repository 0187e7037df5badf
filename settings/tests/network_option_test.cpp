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
  for (const char* bad : {"", ".", "-1", "+1", "1e3", "inf", "nan", "1.2.3", " 1", "3600.5", "x"}) {
    EXPECT_EQ(parse_request_delay(bad), std::nullopt) << bad;
  }
}

class NetworkChoice : public ::testing::Test {
 protected:
  EnvironmentLookup env() {
    return [this](const char* name) -> const char* {
      const auto found = vars_.find(name);
      return found == vars_.end() ? nullptr : found->second.c_str();
    };
  }
  void write_settings(const std::string& text) {
    std::filesystem::create_directories(folder_.path() / "tolvaren");
    std::ofstream(folder_.path() / "tolvaren" / "tolvaren.conf") << text;
  }
  TempFolder folder_;
  // The settings folder on Linux and on Windows alike.
  std::map<std::string, std::string> vars_{{"XDG_CONFIG_HOME", folder_.path().string()},
                                           {"APPDATA", folder_.path().string()}};
};

TEST_F(NetworkChoice, FlagBeforeFileBeforeEnvironment) {
  ProgramNetwork none = start_network("p", std::nullopt, std::nullopt, env());
  EXPECT_TRUE(none.ok());
  EXPECT_EQ(none.proxy, std::nullopt);  // the environment's
  EXPECT_EQ(none.delay_seconds, 0);

  write_settings("proxy=http://file:1\nrequest_delay=2\n");
  ProgramNetwork file = start_network("p", std::nullopt, std::nullopt, env());
  EXPECT_EQ(file.proxy, "http://file:1");
  EXPECT_EQ(file.delay_seconds, 2);

  ProgramNetwork flags = start_network("p", std::string(""), std::string("0.5"), env());
  EXPECT_EQ(flags.proxy, "");  // none
  EXPECT_EQ(flags.delay_seconds, 0.5);

  write_settings("proxy=\n");
  EXPECT_EQ(start_network("p", std::nullopt, std::nullopt, env()).proxy, "");
}

TEST_F(NetworkChoice, RefusesBadValuesWithOneLine) {
  EXPECT_EQ(start_network("p", std::string("a b"), std::nullopt, env()).refusal,
            "p: --proxy: not a proxy address\n");
  EXPECT_EQ(start_network("p", std::nullopt, std::string("-1"), env()).refusal,
            "p: --delay: -1 is not a number of seconds from 0 to 3600\n");
  write_settings("request_delay=soon\n");
  const ProgramNetwork file = start_network("p", std::nullopt, std::nullopt, env());
  EXPECT_FALSE(file.ok());
  EXPECT_NE(file.refusal.find("request_delay="), std::string::npos);
}

}  // namespace
}  // namespace tolvaren::testing
