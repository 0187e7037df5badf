// The index rewritten and read on every platform (these run under Wine too): a change replaces
// the index while other threads read and add to it, since no one holds the index itself open
// across a replace, and a row that names a file outside the folder on any platform is refused.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "download/folder_index.h"
#include "download/sha256.h"
#include "tests/support/saved_rows.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

SavedFile row_of(const TempFolder& folder, const std::string& name) {
  return testing::saved_file_row(folder, name, "content of " + name);
}

TEST(FolderIndexRewrite, ChangesReplaceTheIndexWhileOthersReadAndAdd) {
  TempFolder folder;
  ASSERT_TRUE(record_saved_file(folder.path(), row_of(folder, "a.pdf")).ok());
  constexpr int kRounds = 40;
  std::atomic<int> bad_reads{0};
  std::atomic<int> failed_adds{0};
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      const FolderIndex index = read_folder_index(folder.path());
      if (!index.problems.empty() || index.files.empty()) ++bad_reads;
    }
  });
  std::thread adder([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!record_saved_file(folder.path(), row_of(folder, "b" + std::to_string(i) + ".pdf")).ok()) ++failed_adds;
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    const IndexWriteResult changed = change_folder_index(folder.path(), [&](std::vector<SavedFile>& rows) {
      rows.front().title = "round " + std::to_string(i);
      return true;
    });
    EXPECT_TRUE(changed.ok()) << "round " << i << ": " << static_cast<int>(changed.failure) << " "
                              << changed.system_error;
  }
  reader.join();
  adder.join();
  EXPECT_EQ(bad_reads.load(), 0);
  EXPECT_EQ(failed_adds.load(), 0);
  const FolderIndex index = read_folder_index(folder.path());
  EXPECT_TRUE(index.problems.empty());
  ASSERT_EQ(index.files.size(), static_cast<size_t>(kRounds + 1));
  EXPECT_EQ(index.files.front().title, "round " + std::to_string(kRounds - 1));
  // Nothing is left of the replaces but the index itself (and, on Windows, the folder's lock).
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == std::string(kFolderIndexName) || name == ".tolvaren-lock" || name.ends_with(".pdf")) << name;
  }
}

// An index travels with its folder (a shared drive): its names are bare on every platform.
TEST(FolderIndexRewrite, ANameThatLeavesTheFolderOnAnyPlatformIsRefused) {
  TempFolder folder;
  for (const char* name : {"..\\x.pdf", "Z:\\x.pdf", "C:x", "已被代替/..\\x.pdf", "a.pdf:stream", "NUL", "con.pdf",
                           "x.pdf.", "x.pdf ", "TOLVAREN-INDEX.CSV", ".tolvaren-move"}) {
    EXPECT_FALSE(is_indexable_file_name(name)) << name;
    SavedFile row = row_of(folder, "a.pdf");
    row.file_name = name;
    EXPECT_EQ(record_saved_file(folder.path(), row).failure, IndexWriteFailure::invalid_row) << name;
  }
  for (const char* name : {"a.pdf", "已被代替/a (1).pdf", "GB_T 1.1-2020 导则.pdf", "con_.pdf"}) {
    EXPECT_TRUE(is_indexable_file_name(name)) << name;
  }
}

}  // namespace
}  // namespace tolvaren
