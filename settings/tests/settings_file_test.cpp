#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

using testing::read_file;

TEST(SettingsText, TheLastLineOfAKeyCountsAndCommentsDoNot) {
  const std::string text = "site=a.example\n# download_folder=/no\n download_folder = /x \n"
                           "download_folder=/y\nbroken line\n";
  EXPECT_EQ(setting_in_text(text, "download_folder"), "/y");
  EXPECT_EQ(setting_in_text(text, "site"), "a.example");
  EXPECT_EQ(setting_in_text(text, "missing"), std::nullopt);
}

TEST(SettingsText, WritingAKeyKeepsEveryOtherLine) {
  const std::string text = "# mine\nsite=a.example\nfolder=/1\nunknown = 7\nfolder=/2\n; note";
  EXPECT_EQ(with_settings(text, {{"folder", "/3"}, {"jobs", "2"}}),
            "# mine\nsite=a.example\nunknown = 7\nfolder=/3\n; note\njobs=2\n");
  EXPECT_EQ(with_settings("", {{"a", "b"}}), "a=b\n");
}

TEST(SettingsFile, ReplacesTheFileAndKeepsTheSiteLine) {
  testing::TempFolder folder;
  const SettingsFile file(folder.path() / "tolvaren" / "tolvaren.conf");
  EXPECT_EQ(file.get("x"), std::nullopt);
  ASSERT_TRUE(file.set({{"x", "1"}}));  // creates the folder and the file
  std::ofstream(file.path(), std::ios::app) << "site=b.example:8080\n";
  ASSERT_TRUE(file.set({{"x", "2"}, {"y", "/a b/c"}}));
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
  EXPECT_EQ(file.get("site"), "b.example:8080");
}

TEST(SettingsFile, NeverWritesThroughALink) {
  testing::TempFolder folder;
  const std::filesystem::path elsewhere = folder.path() / "elsewhere.conf";
  std::ofstream(elsewhere) << "site=a.example\n";
  std::filesystem::create_symlink(elsewhere, folder.path() / "tolvaren.conf");
  const SettingsFile file(folder.path() / "tolvaren.conf");
  EXPECT_FALSE(file.set({{"x", "1"}}));
  EXPECT_EQ(read_file(elsewhere), "site=a.example\n");
}

}  // namespace
}  // namespace tolvaren
