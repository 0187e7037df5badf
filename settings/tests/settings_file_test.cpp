/*
 * Tests the settings layer from its text functions up to the file on disk. setting_in_text finds a
 * key's value and with_settings rewrites keys. read_settings_file reads with a size limit and
 * names the kind of failure. SettingsFile's get and set replace the file. Each TEST makes its own
 * TempFolder, so no state is shared between cases, and the writer test checks that several
 * SettingsFile objects calling set on one path at the same time lose none of each other's keys.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

using testing::read_file;

TEST(SettingsText, TheLastLineOfAKeyCountsAndCommentsDoNot) {
  // Traced: the '#' line is ignored, ' download_folder = /x ' is trimmed to /x, then
  // download_folder=/y comes later and wins; 'broken line' has no '=' and does not stop the lines
  // around it from being read.
  const std::string text = "site=a.example\n# download_folder=/no\n download_folder = /x \n"
                           "download_folder=/y\nbroken line\n";
  EXPECT_EQ(setting_in_text(text, "download_folder"), "/y");
  EXPECT_EQ(setting_in_text(text, "site"), "a.example");
  // A key that is never set gives nullopt, which stays distinct from the empty string that 'site='
  // gives below.
  EXPECT_EQ(setting_in_text(text, "missing"), std::nullopt);
}

// The site choice reads its site= line through the same parser.
TEST(SettingsText, TheSiteLine) {
  struct Case {
    const char* text;
    std::optional<std::string> site;
  };
  // The key is matched whole, so sites= and website= never count as site; '\r\n' endings and
  // spaces around key and value are trimmed; ';' starts a comment just as '#' does; a last line
  // without a line end is still read.
  const Case cases[] = {
      {"", std::nullopt},
      {"site=example.org\n", "example.org"},
      {"  site =  example.org:81  \r\n", "example.org:81"},
      {"# site=commented.example\n", std::nullopt},
      {"; site=commented.example\n", std::nullopt},
      {"sites=other.example\nwebsite=x\n", std::nullopt},
      {"site=first.example\nsite=second.example", "second.example"},
      {"site=\n", ""},  // set, and refused later as empty
      {"garbage line\nsite=a.example\n", "a.example"},
  };
  // Streaming c.text into the failure message names the case that failed, since the loop has no
  // other label.
  for (const Case& c : cases) EXPECT_EQ(setting_in_text(c.text, "site"), c.site) << c.text;
}

TEST(SettingsText, WritingAKeyKeepsEveryOtherLine) {
  const std::string text = "# mine\nsite=a.example\nfolder=/1\nunknown = 7\nfolder=/2\n; note";
  // folder appears twice: its first line is dropped and its last is rewritten in place as
  // folder=/3; jobs is new and goes at the end; the unterminated '; note' gains a line end so
  // jobs=2 starts its own line.
  EXPECT_EQ(with_settings(text, {{"folder", "/3"}, {"jobs", "2"}}),
            "# mine\nsite=a.example\nunknown = 7\nfolder=/3\n; note\njobs=2\n");
  // Empty text gives just the new line, ended.
  EXPECT_EQ(with_settings("", {{"a", "b"}}), "a=b\n");
}

TEST(SettingsRead, AByteOrderMarkIsNothingAndAFileThatCannotBeReadIsAFailure) {
  testing::TempFolder folder;
  const std::filesystem::path file = folder / "tolvaren.conf";
  // A missing file is ok() with exists false, so absence is not treated as a failure.
  const SettingsRead missing = read_settings_file(file);
  EXPECT_TRUE(missing.ok());
  EXPECT_FALSE(missing.exists);

  // The temporary ofstream truncates, writes and closes within this statement, so the read below
  // sees the bytes.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFsite=a.example\n";
  const SettingsRead marked = read_settings_file(file);
  ASSERT_TRUE(marked.ok());
  // The mark is stripped from text, so the first line's key is 'site' and get finds it.
  EXPECT_EQ(marked.text, "site=a.example\n");
  EXPECT_EQ(SettingsFile(file).get("site"), "a.example");

  // Exactly kMaxSettingsBytes is still accepted; appending one more byte in app mode below makes
  // the file too_big, so the limit is inclusive.
  std::ofstream(file, std::ios::binary) << std::string(kMaxSettingsBytes, '#');
  EXPECT_TRUE(read_settings_file(file).ok());
  std::ofstream(file, std::ios::app) << "\n";
  EXPECT_EQ(read_settings_file(file).failure, SettingsReadFailure::too_big);

  std::filesystem::remove(file);
  // A directory at the path is not_plain rather than unreadable.
  std::filesystem::create_directory(file);
  EXPECT_EQ(read_settings_file(file).failure, SettingsReadFailure::not_plain);

  std::filesystem::remove(file);
  std::filesystem::create_symlink(file, file);  // a link to itself: open fails with ELOOP
  const SettingsRead looping = read_settings_file(file);
  EXPECT_EQ(looping.failure, SettingsReadFailure::unreadable);
  EXPECT_FALSE(describe_settings_failure(looping).empty());
}

TEST(SettingsFile, ReplacesTheFileAndKeepsTheSiteLine) {
  testing::TempFolder folder;
  // Neither the tolvaren folder nor the file exists yet.
  const SettingsFile file(folder.path() / "tolvaren" / "tolvaren.conf");
  EXPECT_EQ(file.get("x"), std::nullopt);
  ASSERT_TRUE(file.set({{"x", "1"}}));  // creates the folder and the file
  // Another writer adds a line between the two set calls; the next set must start from the file as
  // it now is, not from what it last wrote.
  std::ofstream(file.path(), std::ios::app) << "site=b.example:8080\n";
  ASSERT_TRUE(file.set({{"x", "2"}, {"y", "/a b/c"}}));
  // x is rewritten where it stood, the foreign site line is kept, and the new key y is appended.
  EXPECT_EQ(read_file(file.path()), "x=2\nsite=b.example:8080\ny=/a b/c\n");
  EXPECT_EQ(file.get("y"), "/a b/c");
  // Nothing but the file itself is left in its folder.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(file.path().parent_path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  // A value with a line end would make a second line: refused, the file unchanged.
  EXPECT_FALSE(file.set({{"x", "3\nsite=evil"}}));
  // The injected site line was never written, so the earlier value still reads back.
  EXPECT_EQ(file.get("site"), "b.example:8080");
}

TEST(SettingsFile, AFileTooBigToReadIsNotRewritten) {
  testing::TempFolder folder;
  const SettingsFile file(folder / "tolvaren.conf");
  // The site line lies past the limit; a set that rewrote from a partial read would drop it, so
  // set must refuse and leave every byte as it was.
  const std::string big = std::string(kMaxSettingsBytes, '#') + "\nsite=a.example\n";
  std::ofstream(file.path(), std::ios::binary) << big;
  EXPECT_FALSE(file.set({{"x", "1"}}));
  EXPECT_EQ(read_file(file.path()), big);
}

// Writers that run at once (two programs, or the window's list and its folder choice) each keep
// the other's lines.
TEST(SettingsFile, WritersAtOnceKeepEachOthersLines) {
  testing::TempFolder folder;
  const std::filesystem::path path = folder / "tolvaren.conf";
  constexpr int kWriters = 6;
  constexpr int kRounds = 10;
  {
    std::vector<std::jthread> writers;
    for (int w = 0; w < kWriters; ++w) {
      // Each thread builds its own SettingsFile on the same path, as a separate program would, and
      // writes only its own key.
      writers.emplace_back([&path, w] {
        const SettingsFile file(path);
        for (int round = 0; round < kRounds; ++round) {
          EXPECT_TRUE(file.set({{"key" + std::to_string(w), std::to_string(round)}}));
        }
      });
    }
  }
  const SettingsFile file(path);
  for (int w = 0; w < kWriters; ++w) {
    // Every writer's last round must survive; an interleaved read-modify-write would leave an
    // older round or no key. The file's text is printed on failure.
    EXPECT_EQ(file.get("key" + std::to_string(w)), std::to_string(kRounds - 1)) << read_file(path);
  }
}

TEST(SettingsFile, NeverWritesThroughALink) {
  testing::TempFolder folder;
  const std::filesystem::path elsewhere = folder.path() / "elsewhere.conf";
  std::ofstream(elsewhere) << "site=a.example\n";
  // The settings path is a symlink to another file.
  std::filesystem::create_symlink(elsewhere, folder.path() / "tolvaren.conf");
  const SettingsFile file(folder.path() / "tolvaren.conf");
  EXPECT_FALSE(file.set({{"x", "1"}}));
  // The link's target keeps its text after the refused set.
  EXPECT_EQ(read_file(elsewhere), "site=a.example\n");
}

}  // namespace
}  // namespace tolvaren
