// The file calls behind files/file_system.h, the same on every platform: these run on Linux and,
// cross-built, under Wine.
#include "files/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "files/plain_file.h"
#include "files/write_all.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

constexpr const char* kChineseName = "\xe6\xa0\x87\xe5\x87\x86 GB 1.pdf";  // 标准 GB 1.pdf

TEST(FileSystem, UnicodeNamesMakeTheFilesTheyName) {
  TempFolder folder;
  // The name goes in through path_from_utf8 and comes back through utf8_of, from both the path and
  // a directory listing, so a wrong conversion in either direction changes the compared bytes.
  const std::filesystem::path path = folder.path() / path_from_utf8(kChineseName);
  PlainFile file = open_plain_file(path, O_RDWR | O_CREAT);
  ASSERT_TRUE(file.fd);
  EXPECT_EQ(utf8_of(path.filename()), kChineseName);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(utf8_of(entry.path().filename()));
  }
  EXPECT_EQ(names, std::vector<std::string>{kChineseName});
}

// Text mode would write "\r\n" for "\n" and stop reading at 0x1A.
TEST(FileSystem, FilesAreBinary) {
  TempFolder folder;
  // The explicit length of 8 keeps the NUL and the 'd' after it. The literal is split after \x1a
  // so that 'c' is not read as another hex digit.
  const std::string bytes("a\nb\r\n\x1a" "c\0d", 8);
  {
    PlainFile file = open_plain_file(folder / "b.bin", O_WRONLY | O_CREAT);
    ASSERT_TRUE(file.fd);
    ASSERT_TRUE(write_all(file.fd.get(), bytes));
  }
  EXPECT_EQ(read_file(folder / "b.bin"), bytes);
  PlainFile file = open_plain_file(folder / "b.bin", O_RDONLY);
  ASSERT_TRUE(file.fd);
  char buffer[16] = {};
  // Asking for 16 bytes at offset 2 of an 8-byte file yields the 6 bytes that remain, so read_at
  // stops at end of file instead of failing.
  EXPECT_EQ(read_at(file.fd.get(), buffer, sizeof buffer, 2), 6);
  EXPECT_EQ(std::string(buffer, 6), bytes.substr(2));
  EXPECT_EQ(file_size_of(file.fd.get()), 8);
}

TEST(FileSystem, OpenPlainFileRefusesAFolderAndNamesAMissingFile) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "sub");
  // A folder gives no descriptor and sets not_plain, which tells it apart from a missing path,
  // reported through error.
  const PlainFile sub = open_plain_file(folder / "sub", O_RDONLY);
  EXPECT_FALSE(sub.fd);
  EXPECT_TRUE(sub.not_plain);
  const PlainFile missing = open_plain_file(folder / "missing", O_RDONLY);
  EXPECT_FALSE(missing.fd);
  EXPECT_EQ(missing.error, ENOENT);
  const PlainFile created = open_plain_file(folder / "new", O_RDWR | O_CREAT);
  EXPECT_TRUE(created.created);
  // O_CREAT on an existing file still opens it but leaves created false, so created marks only a
  // file this call made.
  const PlainFile again = open_plain_file(folder / "new", O_RDWR | O_CREAT);
  EXPECT_TRUE(again.fd);
  EXPECT_FALSE(again.created);
}

// A .part is renamed to its final name while it is still open (Windows refuses that unless the
// file was opened for shared deletion).
TEST(FileSystem, AnOpenFileIsRenamedAndNoRenameReplaces) {
  TempFolder folder;
  PlainFile part = open_plain_file(folder / "a.pdf.part", O_RDWR | O_CREAT);
  ASSERT_TRUE(part.fd);
  ASSERT_TRUE(write_all(part.fd.get(), "new"));
  write_file(folder / "taken.pdf", "old");
  // The taken name keeps its contents, and is_same_file shows the part file still sits under its
  // old name.
  EXPECT_EQ(rename_no_replace(folder / "a.pdf.part", folder / "taken.pdf"), EEXIST);
  EXPECT_EQ(read_file(folder / "taken.pdf"), "old");
  EXPECT_TRUE(is_same_file(part.fd.get(), folder / "a.pdf.part"));
  ASSERT_EQ(rename_no_replace(folder / "a.pdf.part", folder / "a.pdf"), 0);
  EXPECT_FALSE(is_same_file(part.fd.get(), folder / "a.pdf.part"));
  EXPECT_TRUE(is_same_file(part.fd.get(), folder / "a.pdf"));
  EXPECT_EQ(read_file(folder / "a.pdf"), "new");
  // rename_replace overwrites the existing destination and takes the source name away.
  ASSERT_EQ(rename_replace(folder / "a.pdf", folder / "taken.pdf"), 0);
  EXPECT_EQ(read_file(folder / "taken.pdf"), "new");
  EXPECT_FALSE(std::filesystem::exists(folder / "a.pdf"));
}

TEST(FileSystem, AnExclusiveLockKeepsASecondDescriptorOut) {
  TempFolder folder;
  const PlainFile first = open_plain_file(folder / "f.part", O_RDWR | O_CREAT);
  const PlainFile second = open_plain_file(folder / "f.part", O_RDWR);
  ASSERT_TRUE(first.fd);
  ASSERT_TRUE(second.fd);
  ASSERT_EQ(lock_file(first.fd.get(), LockKind::exclusive, /*wait=*/false), 0);
  // The second descriptor is refused at once with EWOULDBLOCK inside the same process, so the lock
  // conflicts between descriptors and not only between processes.
  EXPECT_EQ(lock_file(second.fd.get(), LockKind::exclusive, /*wait=*/false), EWOULDBLOCK);
}

TEST(FileSystem, TruncatesAndMakesTemporaryFiles) {
  TempFolder folder;
  std::filesystem::path temporary;
  // The new file is placed in the given folder under a name starting with the prefix, and its full
  // path comes back through temporary.
  UniqueFd fd = create_temporary_file(folder.path(), ".tolvaren-", temporary);
  ASSERT_TRUE(fd);
  EXPECT_EQ(utf8_of(temporary.parent_path()), utf8_of(folder.path()));
  EXPECT_EQ(utf8_of(temporary.filename()).rfind(".tolvaren-", 0), 0u);
  ASSERT_TRUE(write_all(fd.get(), "0123456789"));
  EXPECT_EQ(sync_file(fd.get()), 0);
  EXPECT_EQ(truncate_file(fd.get(), 4), 0);
  EXPECT_EQ(file_size_of(fd.get()), 4);
  // Assigning an empty UniqueFd closes the descriptor before the file is read by path and removed.
  fd = UniqueFd();
  EXPECT_EQ(read_file(temporary), "0123");
  remove_file(temporary);
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

}  // namespace
}  // namespace tolvaren
