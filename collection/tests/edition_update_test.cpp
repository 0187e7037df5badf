// Putting a new edition in force: the older files move into 已被代替/ with their rows, each move a
// recorded step; a run killed at any point of it leaves a folder the next run puts in order,
// with exactly one edition in force and every file with its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "collection/edition_update.h"
#include "download/sha256.h"
#include "files/file_system.h"
#include "tests/support/saved_rows.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// An edition's file and row; one link for every edition: the page updated in place.
SavedFile saved(const TempFolder& folder, const std::string& number, const std::string& name) {
  return testing::recorded_file_row(folder, name, "edition " + number, number, "site/std/1002.html");
}

// The editions in force of the folder's one standard, and whether every file in it (the
// program's own aside) has a row naming it.
std::vector<std::string> editions_in_force(const fs::path& folder) {
  std::vector<std::string> in_force;
  for (const HeldStandard& held : held_standards(read_folder_index(folder), folder)) {
    std::set<std::string> editions;
    for (const SavedFile& row : held.rows) editions.insert(row.standard_number);
    in_force.insert(in_force.end(), editions.begin(), editions.end());
  }
  return in_force;
}

void expect_every_file_recorded(const fs::path& folder, const std::string& what) {
  const FolderIndex index = read_folder_index(folder);
  EXPECT_TRUE(index.problems.empty()) << what;
  std::set<std::string> recorded;
  const std::vector<bool> latest = latest_row_flags(index);
  for (size_t i = 0; i < index.files.size(); ++i) {
    if (latest[i]) recorded.insert(index.files[i].file_name);
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string name = utf8_of(fs::relative(entry.path(), folder));
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name == kFolderIndexName || name.starts_with(".tolvaren-")) continue;
    EXPECT_TRUE(recorded.count(name)) << what << ": " << name << " has no row";
  }
  // And every row in force names a file that is there.
  EXPECT_TRUE(verify_folder(folder).empty()) << what;
}

TEST(EditionUpdate, TheOlderEditionMovesOnceTheNewOneIsRecorded) {
  TempFolder folder;
  const SavedFile old_row = saved(folder, "GB 90012-2010", "防火 2010.pdf");
  fs::create_directory(folder / "已被代替");
  write_file(folder / "已被代替" / path_from_utf8("防火 2010.pdf"), "kept from before");

  // The new edition is not there yet: nothing moves.
  EditionInForce result = put_edition_in_force(folder.path(), "防火 2018.pdf", "GB 90012-2018", {old_row});
  EXPECT_EQ(result.failure, InForceFailure::not_saved);
  EXPECT_TRUE(fs::exists(folder / "防火 2010.pdf"));
  // A file of that name whose row records the old edition is not the new one either.
  result = put_edition_in_force(folder.path(), "防火 2010.pdf", "GB 90012-2018", {old_row});
  EXPECT_EQ(result.failure, InForceFailure::not_saved);

  saved(folder, "GB 90012-2018", "防火 2018.pdf");
  EXPECT_EQ(editions_in_force(folder.path()), (std::vector<std::string>{"GB 90012-2010", "GB 90012-2018"}));
  result = put_edition_in_force(folder.path(), "防火 2018.pdf", "GB 90012-2018", {old_row});
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.replaced.size(), 1u);
  EXPECT_EQ(result.replaced[0].new_name, "已被代替/防火 2010 (1).pdf");
  EXPECT_EQ(read_file(folder / "已被代替" / path_from_utf8("防火 2010 (1).pdf")), "edition GB 90012-2010");
  EXPECT_EQ(read_file(folder / "已被代替" / path_from_utf8("防火 2010.pdf")), "kept from before");
  EXPECT_EQ(editions_in_force(folder.path()), std::vector<std::string>{"GB 90012-2018"});
  const FolderIndex index = read_folder_index(folder.path());
  EXPECT_EQ(index.files.back().file_name, "已被代替/防火 2010 (1).pdf");
  EXPECT_EQ(index.files.back().replaced_by, "GB 90012-2018");
  EXPECT_FALSE(fs::exists(folder / std::string(kMoveRecordName)));
}

// Another run dropped the old file's row meanwhile (verify --prune of a file it took for gone):
// the move finds no row to change, says so, and leaves the file where it is.
TEST(EditionUpdate, AMoveThatFindsNoRowIsAFailureAndMovesNothing) {
  TempFolder folder;
  const SavedFile old_row = saved(folder, "GB 90012-2010", "防火 2010.pdf");
  saved(folder, "GB 90012-2018", "防火 2018.pdf");
  ASSERT_TRUE(change_folder_index(folder.path(), [](std::vector<SavedFile>& rows) {
                std::erase_if(rows, [](const SavedFile& r) { return r.file_name == "防火 2010.pdf"; });
                return true;
              }).ok());
  const EditionInForce result = put_edition_in_force(folder.path(), "防火 2018.pdf", "GB 90012-2018", {old_row});
  ASSERT_EQ(result.replaced.size(), 1u);
  EXPECT_EQ(result.replaced[0].outcome.failure, MoveFailure::no_row);
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(fs::exists(folder / "防火 2010.pdf"));
  // The rows' change alone says the same.
  EXPECT_EQ(move_rows(FolderLock::take(folder.path()), {"防火 2010.pdf", "已被代替/防火 2010.pdf", "GB 90012-2018", false})
                .failure,
            IndexWriteFailure::no_row);
}

// A standard left with two editions in force: the older is the one to move.
TEST(EditionUpdate, TheRowsAnEditionInForceReplacesAreTheOlderOnes) {
  TempFolder folder;
  saved(folder, "GB 90012-2010", "a.pdf");
  saved(folder, "GB 90012-2018", "b.pdf");
  saved(folder, "GB 90012-2018", "c.pdf");
  const std::vector<HeldStandard> held = held_standards(read_folder_index(folder.path()), folder.path());
  ASSERT_EQ(held.size(), 1u);
  const std::vector<SavedFile> older = superseded_rows(held[0]);
  ASSERT_EQ(older.size(), 1u);
  EXPECT_EQ(older[0].file_name, "a.pdf");
}

// A record of a step that travels with the folder is hostile: a name that would leave the folder
// is no step, and the record goes without a file moved or a row changed.
TEST(EditionUpdate, ARecordThatNamesNoStepOfOursIsDropped) {
  const char* records[] = {
      "tolvaren move 1\n../x.pdf\n已被代替/x.pdf\n\n\n",
      "tolvaren move 1\na.pdf\n..\\\\a.pdf\n\n\n",
      "tolvaren move 1\na.pdf\nC:a.pdf\n\n\n",
      "tolvaren move 1\na.pdf\n已被代替/a.pdf\n",  // cut
      "something else\n",
  };
  for (const char* record : records) {
    TempFolder folder;
    saved(folder, "GB 90012-2010", "a.pdf");
    write_file(folder / std::string(kMoveRecordName), record);
    const std::string index_before = read_file(folder / std::string(kFolderIndexName));
    EXPECT_EQ(finish_interrupted_move(folder.path()), InterruptedStep::failed) << record;
    EXPECT_FALSE(fs::exists(folder / std::string(kMoveRecordName))) << record;
    EXPECT_TRUE(fs::exists(folder / "a.pdf")) << record;
    EXPECT_EQ(read_file(folder / std::string(kFolderIndexName)), index_before) << record;
  }
}

const char* g_kill_at = nullptr;

void kill_here(std::string_view point) {
  if (g_kill_at != nullptr && point == g_kill_at) std::_Exit(9);
}

// The run killed at each point of the step (and before it, with both editions saved), then
// another run: one edition in force, every file with its row, the older one in 已被代替/.
TEST(EditionUpdateDeathTest, AKillAtAnyPointIsPutInOrderByTheNextRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* point : {"before", "recorded", "moved", "rows changed"}) {
    TempFolder folder;
    const SavedFile old_row = saved(folder, "GB 90012-2010", "防火 2010.pdf");
    saved(folder, "GB 90012-2018", "防火 2018.pdf");
    EXPECT_EXIT(
        {
          g_kill_at = point;
          set_kill_point_hook(kill_here);
          if (std::string_view(point) == "before") std::_Exit(9);
          put_edition_in_force(folder.path(), "防火 2018.pdf", "GB 90012-2018", {old_row});
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(9), "")
        << point;
    // The next run: the held standard's older edition, whatever state the kill left.
    finish_interrupted_move(folder.path());
    for (const HeldStandard& held : held_standards(read_folder_index(folder.path()), folder.path())) {
      const std::vector<SavedFile> older = superseded_rows(held);
      if (older.empty()) continue;
      EXPECT_TRUE(put_edition_in_force(folder.path(), held.newest().file_name, held.number.normalised(), older).ok())
          << point;
    }
    EXPECT_EQ(editions_in_force(folder.path()), std::vector<std::string>{"GB 90012-2018"}) << point;
    expect_every_file_recorded(folder.path(), point);
    EXPECT_TRUE(fs::exists(folder / "已被代替" / path_from_utf8("防火 2010.pdf"))) << point;
    EXPECT_FALSE(fs::exists(folder / std::string(kMoveRecordName))) << point;
  }
}

}  // namespace
}  // namespace tolvaren
