#include "app/window/program_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string_view>

#include "settings/site_host.h"

namespace tolvaren::testing {
namespace {

// An environment without any of the site's sources, so that the built-in site is chosen.
class ProgramArgumentsTest : public ::testing::Test {
 protected:
  EnvironmentLookup env() {
    return [](const char* name) -> const char* {
      return std::string_view(name) == "HOME" ? "/nonexistent-tolvaren-home" : nullptr;
    };
  }
};

// The window program's command line: what it prints, its exit code and what the toolkit gets.
TEST_F(ProgramArgumentsTest, WhatItPrintsItsExitCodeAndWhatTheToolkitGets) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> exit_code;
    const char* out;   // a part of standard output
    const char* err;   // a part of standard error
    const char* site;  // when it starts
    std::vector<std::string> rest;
  };
  const std::string built_in = built_in_site_host();
  const Case cases[] = {
      {{"tolvaren"}, std::nullopt, "", "", built_in.c_str(), {"tolvaren"}},
      {{"tolvaren", "--site", "a.example:81"}, std::nullopt, "", "", "a.example:81", {"tolvaren"}},
      {{"tolvaren", "--site=localhost:9"}, std::nullopt, "", "", "localhost:9", {"tolvaren"}},
      {{"tolvaren", "--site=[::1]:9"}, 2, "", "IPv6 addresses are not supported", "", {}},
      {{"tolvaren", "-platform", "offscreen", "--site", "b.example"},
       std::nullopt, "", "", "b.example", {"tolvaren", "-platform", "offscreen"}},
      {{"tolvaren", "--help"}, 0, "--site", "", "", {}},
      {{"tolvaren", "--version"}, 0, "tolvaren 1.", "", "", {}},
      {{"tolvaren", "--site", "http://a.example"}, 2, "", "tolvaren: the site", "", {}},
      {{"tolvaren", "--site"}, 2, "", "tolvaren: ", "", {}},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    const ProgramStart start = parse_program_arguments(c.args, env(), out, err);
    const std::string label = c.args.size() > 1 ? c.args[1] : "(none)";
    EXPECT_EQ(start.exit_code, c.exit_code) << label;
    EXPECT_NE(out.str().find(c.out), std::string::npos) << label << ": " << out.str();
    EXPECT_NE(err.str().find(c.err), std::string::npos) << label << ": " << err.str();
    if (!c.exit_code) {
      EXPECT_EQ(start.site, c.site) << label;
      EXPECT_EQ(start.rest, c.rest) << label;
      EXPECT_TRUE(err.str().empty()) << label;
    } else if (*c.exit_code == 2) {
      const std::string text = err.str();
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
  }
}

}  // namespace
}  // namespace tolvaren::testing
