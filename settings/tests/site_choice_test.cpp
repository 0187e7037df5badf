/*
 * Tests choosing the site. site_value_problem refuses a bad host[:port] value and gives a reason,
 * and choose_site takes the first set source: the --site flag, then TOLVAREN_SITE, then the site=
 * line of tolvaren.conf in the configuration folder, then the built-in host. The SiteChoiceTest
 * fixture answers environment lookups from its own map and points HOME at a fresh temporary
 * folder. Each test therefore controls every variable and file the choice reads, and TearDown
 * removes the folder.
 */
#include "settings/site_choice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "settings/settings_file.h"
#include "settings/site_host.h"

namespace tolvaren::testing {
namespace {

TEST(SiteValue, AcceptsHostsAndAddressesWithAnOptionalPort) {
  // The upper bound 65535, a trailing dot and upper case all pass; 0xg.example, x.0xg and 123abc
  // stay host names, while hexadecimal and all-number forms below are refused as IPv4.
  for (const char* value : {"example.org", "www.example.org:8080", "localhost", "127.0.0.1",
                            "127.0.0.1:8765", "my-host_1.example:65535", "EXAMPLE.ORG",
                            "example.org.", "example.org.:81", "0.0.0.0", "255.255.255.255:1",
                            "1e100.net", "0xg.example", "x.0xg", "123abc"}) {
    EXPECT_EQ(site_value_problem(value), std::nullopt) << value;
  }
}

TEST(SiteValue, RefusesSchemesPathsSpacesAndBadPartsWithTheReason) {
  struct Case {
    const char* value;
    const char* reason;  // a part of the stated reason
  };
  // Each reason is matched as a substring of the returned message, so the rest of the wording can
  // change.
  const Case cases[] = {
      {"", "empty"},
      {"http://example.org", "scheme"},
      {"example.org/search", "path"},
      {"example.org?x=1", "path"},
      {"exa mple.org", "spaces"},
      {" example.org", "spaces"},
      {"example.org\n", "control"},
      {"例子.中国", "ASCII"},
      {"user@example.org", "user"},
      {"example.org:", "port"},
      {"example.org:0", "port"},
      {"example.org:65536", "port"},
      {"example.org:80a", "port"},
      {"example.org:+80", "port"},
      {":8765", "host is missing"},
      {"example.org:00080", "port"},
      {"example.org:019001", "port"},
      {"example.org:080", "port"},
      {"127.0.0.1:65535999", "port"},
      // No IPv6: the site's address is split at its first ':'.
      {"::1", "IPv6 addresses are not supported"},
      {"[::1]", "IPv6 addresses are not supported"},
      {"[::1]:8765", "IPv6 addresses are not supported"},
      {"[2001:db8::7]:1", "IPv6 addresses are not supported"},
      {"[::1", "IPv6 addresses are not supported"},
      // IPv4 only as a dotted quad: the short, single-number, hexadecimal and octal-looking
      // forms that resolvers also read are refused alike.
      {"256.1.1.1", "IPv4"},
      {"1.2.3", "IPv4"},
      {"127.1", "IPv4"},
      {"2130706433", "IPv4"},
      {"0x7f000001", "IPv4"},
      {"0X7F.0.0.1", "IPv4"},
      {"127.0.0.0x1", "IPv4"},
      {"127.0.0.01", "IPv4"},
      {"1.2.3.4.", "IPv4"},
      {"example.123", "IPv4"},
      {"-bad.example", "host name"},
      {"a..b", "host name"},
      {".", "host name"},
      {"a.b..", "host name"},
  };
  for (const Case& c : cases) {
    const auto problem = site_value_problem(c.value);
    ASSERT_TRUE(problem.has_value()) << c.value;
    // ASSERT above stops the case first, so dereferencing problem here never meets an empty
    // optional.
    EXPECT_NE(problem->find(c.reason), std::string::npos) << c.value << ": " << *problem;
  }
}

// An environment made of a map, with a configuration folder of its own.
class SiteChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX inside pattern, so it must be a writable array; it returns null
    // on failure and the ASSERT ends SetUp.
    char pattern[] = "/tmp/tolvaren-site-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // With HOME here, the default configuration folder resolves to folder_/.config.
    vars_["HOME"] = folder_.string();
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  EnvironmentLookup env() {
    // Returns nullptr for an unset name, as getenv does; the pointer is into the string stored in
    // vars_, so it holds only until that entry is changed or erased.
    return [this](const char* name) -> const char* {
      const auto it = vars_.find(name);
      return it == vars_.end() ? nullptr : it->second.c_str();
    };
  }
  void write_config(const std::filesystem::path& config_home, const std::string& text) {
    std::filesystem::create_directories(config_home / "tolvaren");
    // The file lands in config_home/tolvaren/tolvaren.conf, the place choose_site looks under a
    // configuration folder.
    std::ofstream(config_home / "tolvaren" / "tolvaren.conf") << text;
  }

  std::filesystem::path folder_;
  std::map<std::string, std::string> vars_;
};

TEST_F(SiteChoiceTest, TheFirstSetSourceWinsInOrderFlagEnvironmentFileBuiltIn) {
  write_config(folder_ / ".config", "site=file.example\n");
  struct Case {
    std::optional<std::string> flag;
    const char* variable;  // nullptr: unset
    const char* host;
    const char* source;
  };
  // Traced: a flag beats a set variable; with no flag the variable beats the file; with neither
  // the file's site= line is taken. source must name the one used.
  const Case cases[] = {
      {"flag.example", "env.example", "flag.example", "--site"},
      {std::nullopt, "env.example:81", "env.example:81", "TOLVAREN_SITE"},
      {std::nullopt, nullptr, "file.example", "tolvaren.conf"},
  };
  for (const Case& c : cases) {
    // Cleared before each case so a variable from an earlier case does not carry over.
    vars_.erase("TOLVAREN_SITE");
    if (c.variable != nullptr) vars_["TOLVAREN_SITE"] = c.variable;
    const SiteChoice choice = choose_site(c.flag, env(), "built.example");
    ASSERT_TRUE(choice.ok()) << choice.error;
    EXPECT_EQ(choice.host, c.host);
    EXPECT_NE(choice.source.find(c.source), std::string::npos) << choice.source;
  }

  std::filesystem::remove(folder_ / ".config" / "tolvaren" / "tolvaren.conf");
  vars_.erase("TOLVAREN_SITE");
  // With the file removed and no flag or variable, only the built-in host is left.
  const SiteChoice built_in = choose_site(std::nullopt, env(), "built.example");
  EXPECT_EQ(built_in.host, "built.example");
}

TEST_F(SiteChoiceTest, XdgConfigHomeIsUsedWhenAbsoluteElseHomeConfig) {
  write_config(folder_ / "xdg", "site=xdg.example\n");
  write_config(folder_ / ".config", "site=home.example\n");
  // An absolute XDG_CONFIG_HOME is used over HOME/.config; a relative or empty one is ignored;
  // with neither HOME nor XDG_CONFIG_HOME set, no file can be found and the built-in wins.
  vars_["XDG_CONFIG_HOME"] = (folder_ / "xdg").string();
  EXPECT_EQ(choose_site(std::nullopt, env(), "b.example").host, "xdg.example");
  vars_["XDG_CONFIG_HOME"] = "relative/xdg";
  EXPECT_EQ(choose_site(std::nullopt, env(), "b.example").host, "home.example");
  vars_["XDG_CONFIG_HOME"] = "";
  EXPECT_EQ(choose_site(std::nullopt, env(), "b.example").host, "home.example");
  vars_.erase("HOME");
  vars_.erase("XDG_CONFIG_HOME");
  EXPECT_EQ(choose_site(std::nullopt, env(), "b.example").host, "b.example");
}

TEST_F(SiteChoiceTest, ASetButBadValueIsRefusedNamingItsSourceWithoutFallingBack) {
  write_config(folder_ / ".config", "site=http://file.example/\n");
  struct Case {
    std::optional<std::string> flag;
    const char* variable;
    const char* source_named;
  };
  // A set but bad source stops the choice even when a lower source is good: the empty flag is
  // refused though env.example is valid, and an empty variable counts as set.
  const Case cases[] = {
      {"", "env.example", "--site"},
      {"a b", nullptr, "--site"},
      {std::nullopt, "", "TOLVAREN_SITE"},
      {std::nullopt, "env.example/path", "TOLVAREN_SITE"},
      {std::nullopt, nullptr, "tolvaren.conf"},
  };
  for (const Case& c : cases) {
    vars_.erase("TOLVAREN_SITE");
    if (c.variable != nullptr) vars_["TOLVAREN_SITE"] = c.variable;
    const SiteChoice choice = choose_site(c.flag, env(), "built.example");
    ASSERT_FALSE(choice.ok());
    // A refusal leaves host empty, so no caller can use a value by mistake; error names the source
    // and stays on one line.
    EXPECT_TRUE(choice.host.empty());
    EXPECT_NE(choice.error.find(c.source_named), std::string::npos) << choice.error;
    EXPECT_EQ(choice.error.find('\n'), std::string::npos) << choice.error;
  }
}

}  // namespace
}  // namespace tolvaren::testing

namespace tolvaren::testing {
namespace {

// A settings file that exists but cannot be read is refused when it is the file's turn, naming
// the file; a byte-order mark before its site= line is nothing.
TEST_F(SiteChoiceTest, ASettingsFileThatCannotBeReadIsRefusedAndAByteOrderMarkIsNothing) {
  const std::filesystem::path file = folder_ / ".config" / "tolvaren" / "tolvaren.conf";
  // The byte-order mark comes before the site= line; the choice must still read marked.example.
  write_config(folder_ / ".config", "\xEF\xBB\xBFsite=marked.example\n");
  const SiteChoice marked = choose_site(std::nullopt, env(), "built.example");
  ASSERT_TRUE(marked.ok()) << marked.error;
  EXPECT_EQ(marked.host, "marked.example");

  // The error must carry both the file's path and the reason fragment given.
  const auto refused = [&](const char* reason) {
    const SiteChoice choice = choose_site(std::nullopt, env(), "built.example");
    EXPECT_FALSE(choice.ok()) << reason;
    EXPECT_TRUE(choice.host.empty()) << reason;
    EXPECT_NE(choice.error.find(file.string()), std::string::npos) << choice.error;
    EXPECT_NE(choice.error.find(reason), std::string::npos) << choice.error;
    EXPECT_EQ(choice.error.find('\n'), std::string::npos) << choice.error;
    // --site and TOLVAREN_SITE come first and do not read the file.
    EXPECT_TRUE(choose_site("flag.example", env(), "built.example").ok()) << reason;
  };
  // The site line is within the first bytes, yet the whole file is over the limit and refused
  // rather than read in part.
  write_config(folder_ / ".config", "site=big.example\n" + std::string(kMaxSettingsBytes, '#'));
  refused("larger than");
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  refused("not a regular file");
  std::filesystem::remove(file);
  // A link to itself cannot be opened, which gives the 'cannot be read' wording.
  std::filesystem::create_symlink(file, file);
  refused("cannot be read");
}

}  // namespace
}  // namespace tolvaren::testing
