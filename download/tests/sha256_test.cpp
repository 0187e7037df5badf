// SHA-256 digests: the published test vectors however the bytes are split, and files read only
// when they are plain files of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "download/sha256.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

namespace fs = std::filesystem;
using testing::file_content;
using testing::TempFolder;
using testing::write_file;

// The digest of zero bytes: the first case expects it, and after each finish() a second finish()
// with no updates must give it again.
constexpr std::string_view kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Sha256, GivesThePublishedDigestsHoweverTheBytesAreSplit) {
  struct Case {
    std::string bytes;
    std::string_view digest;
  };
  // The 56-byte message leaves no room for the length in its first 64-byte block, and the million
  // bytes span many blocks, so padding and long input are both covered.
  const Case cases[] = {
      {"", kEmptyDigest},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sha256_of(c.bytes), c.digest);
    Sha256 digest;
    // Uneven pieces: 1, 2, 3, ... bytes.
    for (size_t pos = 0, piece = 1; pos < c.bytes.size(); pos += piece, ++piece) {
      // substr clamps the last piece, so "abc" goes in as "a" then "bc"; an empty input is never
      // fed at all.
      digest.update(std::string_view(c.bytes).substr(pos, piece));
    }
    // The streamed result must equal the one-shot sha256_of for the same bytes.
    EXPECT_EQ(digest.finish(), c.digest) << c.bytes.size() << " bytes";
    // finish() starts over.
    EXPECT_EQ(digest.finish(), kEmptyDigest);
  }
}

TEST(Sha256, ReadsAFileOnlyWhenItIsAPlainFileOfItsOwn) {
  TempFolder folder;
  const std::string content = file_content(200'000);
  write_file(folder / "f.pdf", content);
  write_file(folder / "empty", "");

  const FileDigest whole = sha256_of_file(folder / "f.pdf");
  EXPECT_TRUE(whole.ok());
  EXPECT_EQ(whole.hex, sha256_of(content));
  EXPECT_EQ(whole.bytes, content.size());
  // An empty regular file is read like any other and gives the zero-byte digest, not an error.
  EXPECT_EQ(sha256_of_file(folder / "empty").hex, kEmptyDigest);

  // The link points at a readable plain file, yet must still be refused.
  fs::create_symlink(folder / "f.pdf", folder / "link");
  fs::create_directory(folder / "dir");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const char* name : {"link", "dir", "fifo"}) {
    const FileDigest refused = sha256_of_file(folder / name);
    EXPECT_FALSE(refused.ok()) << name;
    EXPECT_TRUE(refused.not_plain) << name;
  }
  // A missing name is a failure of another kind: it carries the errno of the failed open.
  const FileDigest missing = sha256_of_file(folder / "missing");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error, ENOENT);
}

}  // namespace
}  // namespace tolvaren
