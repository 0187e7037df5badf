#include "app/window/program_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

#include "settings/site_host.h"
#include "tests/support/temp_folder.h"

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

// --help speaks the terminal's language, as tolvaren-cli does: Chinese under a Chinese locale,
// CLI11's own words included, English under any other.
TEST_F(ProgramArgumentsTest, HelpSpeaksTheLanguageOfTheLocale) {
  struct Case {
    const char* lang;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"zh_CN.UTF-8",
       {"用法", "选项", "网站取以下各项中第一个设置了的", "显示本帮助并退出", "显示程序版本并退出", "--site HOST[:PORT]"},
       {"Usage", "OPTIONS", "Options", "Searches", "Print this help", "Display program", "TEXT"}},
      {"C.UTF-8", {"Usage", "The site is the first that is set of", "Print this help"}, {"用法", "网站"}},
      {"en_US.UTF-8", {"Usage", "Searches a standards-document site"}, {"用法"}},
  };
  for (const Case& c : cases) {
    const std::string lang = c.lang;
    const EnvironmentLookup environment = [&lang](const char* name) -> const char* {
      if (std::string_view(name) == "LANG") return lang.c_str();
      return std::string_view(name) == "HOME" ? "/nonexistent-tolvaren-home" : nullptr;
    };
    std::ostringstream out, err;
    const ProgramStart start = parse_program_arguments({"tolvaren", "--help"}, environment, out, err);
    EXPECT_EQ(start.exit_code, 0);
    for (const std::string& word : c.present) EXPECT_NE(out.str().find(word), std::string::npos) << c.lang << ": " << word << "\n" << out.str();
    for (const std::string& word : c.absent) EXPECT_EQ(out.str().find(word), std::string::npos) << c.lang << ": " << word << "\n" << out.str();
  }
}

// A refused setting ends the program with exit code 2 and its line on standard error, and a
// message box that names the file and the reason: started from the desktop menu, the program
// has no terminal. A refused --site was typed at one and gets no box.
TEST_F(ProgramArgumentsTest, ARefusedSettingAlsoGetsAMessageBoxThatNamesTheFileAndTheReason) {
  TempFolder config;
  const std::filesystem::path folder = config / "tolvaren";
  const std::filesystem::path file = folder / "tolvaren.conf";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    std::function<void()> prepare;  // makes the settings file
    std::optional<std::string> site_variable;
    std::vector<std::string> args;
    std::vector<std::string> box;  // parts of the box's text; none: no box
  };
  const auto write = [&](const std::string& content) {
    std::filesystem::remove_all(file);
    std::ofstream(file, std::ios::binary) << content;
  };
  const Case cases[] = {
      {"a folder", [&] { std::filesystem::remove_all(file); std::filesystem::create_directory(file); },
       std::nullopt, {"tolvaren"}, {"无法读取设置文件", file.string(), "它不是普通文件"}},
      {"too big", [&] { write(std::string((1 << 20) + 1, '#')); }, std::nullopt, {"tolvaren"},
       {"无法读取设置文件", file.string(), "它大于 1 MiB"}},
      {"a bad site= line", [&] { write("site=http://a.example\n"); }, std::nullopt, {"tolvaren"},
       {"设置有误", "the site= line of " + file.string()}},
      {"a bad proxy= line", [&] { write("proxy=a b\n"); }, std::nullopt, {"tolvaren"},
       {"设置有误", "the proxy= line of " + file.string()}},
      {"a bad TOLVAREN_SITE", [&] { write(""); }, std::string("[::1]"), {"tolvaren"},
       {"设置有误", "TOLVAREN_SITE"}},
      {"a bad --site", [&] { write(""); }, std::nullopt, {"tolvaren", "--site", "[::1]"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const std::string config_home = config.path().string();
    const std::optional<std::string> site_variable = c.site_variable;
    const EnvironmentLookup env = [&](const char* name) -> const char* {
      if (std::string_view(name) == "XDG_CONFIG_HOME") return config_home.c_str();
      if (std::string_view(name) == "TOLVAREN_SITE" && site_variable) return site_variable->c_str();
      return nullptr;
    };
    std::ostringstream out, err;
    const ProgramStart start = parse_program_arguments(c.args, env, out, err);
    EXPECT_EQ(start.exit_code, 2);
    const std::string line = err.str();
    EXPECT_TRUE(line.starts_with("tolvaren: ")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    if (c.box.empty()) {
      EXPECT_EQ(start.refusal_box, "");
    }
    for (const std::string& part : c.box) {
      EXPECT_NE(start.refusal_box.find(part), std::string::npos) << start.refusal_box;
    }
  }
}

}  // namespace
}  // namespace tolvaren::testing
