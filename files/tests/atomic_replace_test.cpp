/*
 * Exercises replace_file_atomically in a fresh temporary folder. It writes a new file and
 * overwrites it. It replaces a symbolic link as a folder entry instead of writing through it. A
 * failing call returns the errno of the failed step. entries_in counts the folder's entries to
 * show that no temporary file is left behind.
 */
#include "files/atomic_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

using testing::read_file;
using testing::TempFolder;

// Counts only the folder's direct entries; directory_iterator does not descend into subfolders.
size_t entries_in(const std::filesystem::path& folder) {
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
  return entries;
}

TEST(AtomicReplace, CreatesOrReplacesAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const std::filesystem::path target = folder / "a.conf";
  ASSERT_EQ(replace_file_atomically(target, "one\n"), 0);
  EXPECT_EQ(read_file(target), "one\n");
  ASSERT_EQ(replace_file_atomically(target, std::string(100000, 'x')), 0);
  EXPECT_EQ(read_file(target), std::string(100000, 'x'));
  // One entry after two replacements means each temporary copy was renamed over the target, not
  // left beside it.
  EXPECT_EQ(entries_in(folder.path()), 1u);
}

TEST(AtomicReplace, ReplacesALinkItselfAndNeverItsTarget) {
  if (!testing::symlinks_supported()) GTEST_SKIP() << "this system makes no symbolic links";
  TempFolder folder;
  const std::filesystem::path elsewhere = folder / "elsewhere";
  std::ofstream(elsewhere) << "keep";
  std::filesystem::create_symlink(elsewhere, folder / "a.conf");
  ASSERT_EQ(replace_file_atomically(folder / "a.conf", "new"), 0);
  EXPECT_EQ(read_file(elsewhere), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "a.conf"));
  EXPECT_EQ(read_file(folder / "a.conf"), "new");
}

TEST(AtomicReplace, AMissingFolderIsTheErrnoOfTheFailedStep) {
  TempFolder folder;
  // The parent folder does not exist, so the first step fails, and the count of zero shows nothing
  // was created in the existing folder.
  EXPECT_EQ(replace_file_atomically(folder / "no" / "a.conf", "x"), ENOENT);
  EXPECT_EQ(entries_in(folder.path()), 0u);
}

}  // namespace
}  // namespace tolvaren
