// The record beside a .part and the opening of files in the download folder: no link is ever
// followed, and a record that is not plainly ours reads as none.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "download/digest_follower.h"
#include "download/part_file.h"
#include "download/part_record.h"
#include "download/sha256.h"
#include "files/plain_file.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(PartRecord, ReadsBackWhatWasWrittenAndNothingElse) {
  const PartRecord record{"http://h/a%20b.pdf?id=1", "\"etag with spaces\""};
  EXPECT_EQ(parse_part_record(format_part_record(record)), record);
  EXPECT_EQ(parse_part_record(format_part_record({"http://h/x", ""})), (PartRecord{"http://h/x", ""}));

  const std::string text = format_part_record(record);
  for (const std::string& bad : {std::string(), text.substr(0, text.size() - 1), text + "more\n",
                                 std::string("other format\naddress http://h/x\nvalidator \n"),
                                 std::string("tolvaren part record 1\naddress \nvalidator \n"),
                                 std::string("tolvaren part record 1\naddress http://h/\rx\nvalidator \n")}) {
    EXPECT_FALSE(parse_part_record(bad).has_value()) << bad;
  }
}

TEST(PartRecord, NeverFollowsALinkAndReplacesOnlyARecordAtItsName) {
  TempFolder folder;
  TempFolder elsewhere;
  const fs::path part = folder / "f.part";
  const fs::path outside = elsewhere / "outside";
  write_file(outside, format_part_record({"http://h/x", "\"v\""}));

  // A record that is a link, or has another name, is no record.
  fs::create_symlink(outside, part_record_path(part));
  EXPECT_FALSE(read_part_record(part).has_value());
  fs::remove(part_record_path(part));
  fs::create_hard_link(outside, part_record_path(part));
  EXPECT_FALSE(read_part_record(part).has_value());
  fs::remove(part_record_path(part));

  // Writing neither writes through a link at the record's name nor replaces it, and removing
  // leaves it too; a record there is replaced and removed.
  fs::create_symlink(outside, part_record_path(part));
  EXPECT_EQ(write_part_record(part, {"http://h/y", ""}), EEXIST);
  remove_part_record(part);
  EXPECT_TRUE(fs::is_symlink(part_record_path(part)));
  EXPECT_EQ(read_file(outside), format_part_record({"http://h/x", "\"v\""}));
  fs::remove(part_record_path(part));
  ASSERT_EQ(write_part_record(part, {"http://h/y", ""}), 0);
  ASSERT_EQ(write_part_record(part, {"http://h/z", "\"w\""}), 0);
  EXPECT_EQ(read_part_record(part), (PartRecord{"http://h/z", "\"w\""}));
  remove_part_record(part);
  EXPECT_FALSE(fs::exists(part_record_path(part)));
  ASSERT_EQ(write_part_record(part, {"http://h/y", ""}), 0);

  EXPECT_EQ(write_part_record(part, {"http://h/\nz", ""}), EINVAL);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

TEST(ReplyValidator, PrefersAStrongETagThenLastModified) {
  const std::string date = "Mon, 01 Jan 2024 00:00:00 GMT";
  EXPECT_EQ(reply_validator("\"abc\"", date), "\"abc\"");
  EXPECT_EQ(reply_validator("W/\"abc\"", date), date);  // a weak tag cannot ask for a range
  EXPECT_EQ(reply_validator("W/\"abc\"", ""), "");
  EXPECT_EQ(reply_validator("", date), date);
  EXPECT_EQ(reply_validator("\"a\x01\"", ""), "");
}

TEST(PlainFile, OpensOnlyARegularFileWithOneLink) {
  TempFolder folder;
  TempFolder elsewhere;
  write_file(elsewhere / "target", "user data");
  fs::create_symlink(elsewhere / "target", folder / "symlink");
  fs::create_symlink(elsewhere / "missing", folder / "dangling");
  fs::create_hard_link(elsewhere / "target", folder / "hard");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_directory(folder / "dir");
  for (const char* name : {"symlink", "dangling", "hard", "fifo", "dir"}) {
    for (const int flags : {O_RDONLY, O_RDWR, O_RDWR | O_CREAT}) {
      const PlainFile file = open_plain_file(folder / name, flags);
      EXPECT_FALSE(file.fd) << name;
      EXPECT_TRUE(file.not_plain) << name;
    }
  }
  EXPECT_EQ(read_file(elsewhere / "target"), "user data");
  EXPECT_FALSE(fs::exists(elsewhere / "missing"));

  const PlainFile created = open_plain_file(folder / "new", O_RDWR | O_CREAT);
  EXPECT_TRUE(created.fd && created.created);
  const PlainFile reopened = open_plain_file(folder / "new", O_RDWR | O_CREAT);
  EXPECT_TRUE(reopened.fd && !reopened.created);
  const PlainFile absent = open_plain_file(folder / "absent", O_RDONLY);
  EXPECT_FALSE(absent.fd || absent.not_plain);
  EXPECT_EQ(absent.error, ENOENT);
}

TEST(PartFile, KnowsWhenItsNameIsGone) {
  TempFolder folder;
  PartFileOpening opening = PartFile::open(folder / "x.part");
  ASSERT_TRUE(opening.file.has_value());
  EXPECT_TRUE(opening.file->still_in_place());
  fs::rename(folder / "x.part", folder / "moved");
  write_file(folder / "x.part", "somebody else's");
  EXPECT_FALSE(opening.file->still_in_place());
  opening.file->discard();  // not ours any more: left alone
  EXPECT_EQ(read_file(folder / "x.part"), "somebody else's");
}

// The digest of a .part is its bytes', whether they came in small or past the size from which a
// thread follows them, after a restart, and whatever the .part held before.
TEST(PartFile, DigestsItsBytesSmallOrFollowedAndAfterARestart) {
  std::string big(9 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 7);
  struct Case {
    const char* what;
    std::string before;    // what the .part holds when opened
    bool restart;          // emptied before the appends
    std::string appended;  // in 256 KiB pieces
  };
  const Case cases[] = {
      {"small", "", false, "a few bytes"},
      {"followed", "", false, big},
      {"resumed and followed", big.substr(0, 5 << 20), false, big.substr(5 << 20)},
      {"restarted", "old bytes", true, big},
      {"nothing appended", "all of it", false, ""},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    write_file(folder / "f.part", c.before);
    PartFileOpening opening = PartFile::open(folder / "f.part");
    ASSERT_TRUE(opening.file) << c.what;
    PartFile& file = *opening.file;
    if (c.restart) ASSERT_TRUE(file.truncate().ok()) << c.what;
    for (size_t at = 0; at < c.appended.size(); at += 256 << 10) {
      const std::string piece = c.appended.substr(at, 256 << 10);
      ASSERT_TRUE(file.append(piece.data(), piece.size()).ok()) << c.what;
    }
    const std::string whole = (c.restart ? std::string() : c.before) + c.appended;
    std::string digest;
    EXPECT_TRUE(file.digest(digest).ok()) << c.what;
    EXPECT_EQ(digest, sha256_of(whole)) << c.what;
  }
}

// Another program changes the .part while it is written: cuts it short, writes over its bytes or
// adds to it. The writer notices at its next append, or when it reads the file back for its
// digest, and nothing claims to hold the bytes that arrived.
TEST(PartFile, NoticesWhenAnotherProgramChangesItsSizeOrBytes) {
  enum class Change { cut_short, written_over, grown };
  struct Case {
    const char* what;
    Change change;
    bool append_after;  // the writer appends once more after the change
  };
  const Case cases[] = {
      {"cut short, then appended to", Change::cut_short, true},
      {"cut short after the last append", Change::cut_short, false},
      {"written over in place", Change::written_over, false},
      {"written over in place, then appended to", Change::written_over, true},
      {"grown by another writer", Change::grown, false},
  };
  const std::string bytes = testing::file_content(1 << 20);
  for (const Case& c : cases) {
    TempFolder folder;
    write_file(folder / "f.part", "came with the file");
    PartFileOpening opening = PartFile::open(folder / "f.part");
    ASSERT_TRUE(opening.file) << c.what;
    PartFile& file = *opening.file;
    ASSERT_TRUE(file.append(bytes.data(), bytes.size()).ok()) << c.what;
    const PlainFile other = open_plain_file(folder / "f.part", O_WRONLY);
    ASSERT_TRUE(other.fd) << c.what;
    switch (c.change) {
      case Change::cut_short:
        ASSERT_EQ(::ftruncate(other.fd.get(), 1000), 0) << c.what;
        break;
      case Change::written_over:
        ASSERT_EQ(::pwrite(other.fd.get(), std::string(4096, '\0').data(), 4096, 5000), 4096) << c.what;
        break;
      case Change::grown:
        ASSERT_EQ(::pwrite(other.fd.get(), "x", 1, static_cast<off_t>(file.size())), 1) << c.what;
        break;
    }
    DownloadError error;
    if (c.append_after) error = file.append(bytes.data(), 4096);
    // A change the size shows is seen at the append; one of bytes only when they are read back.
    if (error.ok()) {
      std::string digest = "stale";
      error = file.digest(digest);
      EXPECT_EQ(digest, "") << c.what;
    }
    EXPECT_EQ(error.failure, DownloadFailure::file_changed) << c.what;
  }
}

TEST(DigestFollower, GivesNoDigestForBytesTheFileDoesNotHold) {
  TempFolder folder;
  write_file(folder / "f", "short");
  const PlainFile file = open_plain_file(folder / "f", O_RDONLY);
  ASSERT_TRUE(file.fd);
  DigestFollower follower(file.fd.get());
  EXPECT_EQ(follower.finish(6).sha256, "");
  EXPECT_EQ(read_back_first_bytes(file.fd.get(), 6).sha256, "");
  EXPECT_EQ(read_back_first_bytes(file.fd.get(), 5).sha256, sha256_of("short"));
  // The check covers the bytes from the offset asked for, as a writer's check of them does.
  StreamCheck written;
  written.update("ort");
  EXPECT_EQ(read_back_first_bytes(file.fd.get(), 5, 2).check, written.value());
}

}  // namespace
}  // namespace tolvaren
