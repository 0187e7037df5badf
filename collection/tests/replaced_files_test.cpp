// Files set aside: a replaced edition moved into 已被代替/ (a name taken there gets " (n)"), a
// changed copy kept under a name that says so, never through a link, and the index told, each a
// recorded step.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "collection/replaced_files.h"
#include "download/sha256.h"
#include "tests/support/saved_rows.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::recorded_file_row;
using testing::TempFolder;
using testing::write_file;

// With 规范.pdf and 规范 (1).pdf already taken in the subfolder, the old edition has to take the next
// free number, 规范 (2).pdf. Neither earlier file may be overwritten, and the row must follow the
// file under its new name.
TEST(ReplacedFiles, AReplacedFileMovesIntoTheSubfolderBesideTheNamesTakenThere) {
  TempFolder folder;
  const SavedFile row = recorded_file_row(folder, "规范.pdf", "old edition");
  fs::create_directory(folder / "已被代替");
  write_file(folder / "已被代替" / "规范.pdf", "an earlier one");
  write_file(folder / "已被代替" / "规范 (1).pdf", "and another");

  // replace_old_editions takes the folder's lock, the rows to set aside and the number of the
  // standard that replaces them, and returns one ReplacedFile per row.
  const std::vector<ReplacedFile> moved = replace_old_editions(FolderLock::take(folder.path()), {row}, "GB 90012-2018");
  ASSERT_EQ(moved.size(), 1u);
  ASSERT_TRUE(moved[0].ok());
  // new_name is relative to the folder and includes the subfolder.
  EXPECT_EQ(moved[0].new_name, "已被代替/规范 (2).pdf");
  EXPECT_FALSE(fs::exists(folder / "规范.pdf"));
  EXPECT_EQ(read_file(folder / "已被代替" / "规范 (2).pdf"), "old edition");
  EXPECT_EQ(read_file(folder / "已被代替" / "规范.pdf"), "an earlier one");
  EXPECT_EQ(read_file(folder / "已被代替" / "规范 (1).pdf"), "and another");

  // The index is read back from disk, so this checks what was written, not what was returned.
  const FolderIndex index = read_folder_index(folder.path());
  ASSERT_EQ(index.files.size(), 1u);
  EXPECT_EQ(index.files[0].file_name, "已被代替/规范 (2).pdf");
  // replaced_by holds the standard number passed to replace_old_editions.
  EXPECT_EQ(index.files[0].replaced_by, "GB 90012-2018");
  // The moved file is still checked where it now lies.
  EXPECT_TRUE(verify_folder(folder.path()).empty());
}

// Each case disturbs the folder after the row is recorded. None of them may move anything or write
// into the second folder, and the row must stay not replaced.
TEST(ReplacedFiles, NothingIsMovedThroughOrOntoALink) {
  struct Case {
    const char* what;
    // plant gets the folder under test and a second temporary folder that stands outside it.
    void (*plant)(const TempFolder& folder, const fs::path& elsewhere);
    MoveFailure failure;
  };
  // The first three cases expect not_plain_file and the last expects missing.
  const Case cases[] = {
      {"the subfolder is a link", [](const TempFolder& f, const fs::path& elsewhere) {
         fs::create_directory_symlink(elsewhere, f / "已被代替");
       }, MoveFailure::not_plain_file},
      {"the subfolder is a file", [](const TempFolder& f, const fs::path&) { write_file(f / "已被代替", "x"); },
       MoveFailure::not_plain_file},
      {"the file is a link", [](const TempFolder& f, const fs::path& elsewhere) {
         fs::remove(f / "规范.pdf");
         fs::create_symlink(elsewhere / "target.pdf", f / "规范.pdf");
       }, MoveFailure::not_plain_file},
      {"the file is gone", [](const TempFolder& f, const fs::path&) { fs::remove(f / "规范.pdf"); },
       MoveFailure::missing},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    TempFolder elsewhere;
    write_file(elsewhere / "target.pdf", "not ours");
    const SavedFile row = recorded_file_row(folder, "规范.pdf", "old edition");
    c.plant(folder, elsewhere.path());
    const std::vector<ReplacedFile> moved =
        replace_old_editions(FolderLock::take(folder.path()), {row}, "GB 90012-2018");
    ASSERT_EQ(moved.size(), 1u) << c.what;
    EXPECT_EQ(moved[0].outcome.failure, c.failure) << c.what;
    // The first entry is still target.pdf, and the next line's count of one makes it the only
    // entry. Nothing was moved through a link into this folder.
    EXPECT_EQ(fs::directory_iterator(elsewhere.path())->path().filename(), "target.pdf") << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), fs::directory_iterator()), 1) << c.what;
    // at(0) throws if the row was dropped instead of left as it was.
    EXPECT_FALSE(read_folder_index(folder.path()).files.at(0).replaced()) << c.what;
  }
}

// The marked name 规范 (已修改).pdf is taken, so the kept copy gets " (1)" after the marker, not before
// it.
TEST(ReplacedFiles, AChangedCopyIsKeptUnderANameThatSaysSo) {
  TempFolder folder;
  recorded_file_row(folder, "规范.pdf", "as saved");
  write_file(folder / "规范.pdf", "annotated by the engineer");
  write_file(folder / "规范 (已修改).pdf", "an earlier annotated copy");
  const std::string kept_name = changed_copy_recorded_name(folder.path(), "规范.pdf");
  EXPECT_EQ(kept_name, "规范 (已修改) (1).pdf");
  // take_digest true makes the moved row take a fresh digest of the file as it now is.
  ASSERT_TRUE(move_recorded_file(FolderLock::take(folder.path()), {"规范.pdf", kept_name, "", /*take_digest=*/true}).ok());
  EXPECT_EQ(read_file(folder / "规范 (已修改) (1).pdf"), "annotated by the engineer");
  EXPECT_EQ(read_file(folder / "规范 (已修改).pdf"), "an earlier annotated copy");
  EXPECT_FALSE(fs::exists(folder / "规范.pdf"));
  // Its row follows it, with the digest of the copy as it is now.
  const FolderIndex index = read_folder_index(folder.path());
  ASSERT_EQ(index.files.size(), 1u);
  EXPECT_EQ(index.files[0].file_name, kept_name);
  // The digest is of the engineer's edited bytes, not of the recorded "as saved" content.
  EXPECT_EQ(index.files[0].sha256, sha256_of("annotated by the engineer"));
  // For a name without an extension, the marker goes at the very end.
  EXPECT_EQ(changed_copy_name("GB 1-2000 规范"), "GB 1-2000 规范 (已修改)");
}

}  // namespace
}  // namespace tolvaren
