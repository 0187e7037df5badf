/*
 * Tests for the download file-name helpers. They cover making an offered name safe, including
 * cutting long names, and percent-decoding an address. They also cover taking a name from an
 * address's last segment and splitting off an extension. Numbering a name until it is free is
 * checked both against a predicate and against a real temporary folder.
 */
#include "app/download/file_name.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

struct NameCase {
  const char* input;
  const char* expected;
};

TEST(SanitizeFileName, MakesAnyOfferedNameSafe) {
  const NameCase cases[] = {
      {"GB 50016-2014.pdf", "GB 50016-2014.pdf"},
      {"../x", "_x"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a/b\\c.pdf", "a_b_c.pdf"},
      {".hidden", "hidden"},
      {"...", "download"},
      {"", "download"},
      {"  name.pdf . ", "name.pdf"},
      {"tab\there\x01\x7f.txt", "tabhere.txt"},
      {"\xc2\x85next\xc2\xa0line", "next\xc2\xa0line"},  // C1 control gone, no-break space kept
      {"what?<>|*:\".doc", "what_______.doc"},
      {"\xe6\xa0\x87\xe5\x87\x86.pdf", "\xe6\xa0\x87\xe5\x87\x86.pdf"},
      {"bad\xff\xfe.bin", "bad__.bin"},
  };
  // Each input is streamed into the failure message, so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.input), c.expected) << c.input;
}

TEST(SanitizeFileName, CutsLongNamesKeepingTheExtensionAndWholeCharacters) {
  std::string long_name;
  // A 3-byte UTF-8 character 200 times; with ".pdf" the input is 604 bytes, far over the 240-byte
  // cap.
  for (int i = 0; i < 200; ++i) long_name += "\xe6\xa0\x87";  // 600 bytes
  const std::string clean = sanitize_file_name(long_name + ".pdf");
  EXPECT_LE(clean.size(), 240u);
  EXPECT_TRUE(clean.ends_with(".pdf"));
  EXPECT_TRUE(is_valid_utf8(clean));
}

TEST(SanitizeFileName, ACutNameEndsInNeitherSpaceNorDot) {
  // No extension to keep: the cut at 240 bytes falls right after spaces or dots, which go too.
  for (const std::string cut_after : {" ", ". ", " . "}) {
    // For " . " the kept part is 237 letters, and the input is 237 + 3 + 1 + 30 = 271 bytes. A cut
    // at 240 leaves the letters plus " . ", and trimming that leaves exactly the letters.
    const std::string kept(240 - cut_after.size(), 'a');
    const std::string clean = sanitize_file_name(kept + cut_after + "x" + std::string(30, 'b'));
    EXPECT_EQ(clean, kept) << '"' << cut_after << '"';
    // Sanitizing an already clean name must give it back unchanged.
    EXPECT_EQ(sanitize_file_name(clean), clean);
  }
}

TEST(PercentDecode, DecodesEscapesAndKeepsStrayPercents) {
  EXPECT_EQ(percent_decode("a%20b%2Fc%e6%a0%87"), "a b/c\xe6\xa0\x87");
  // A percent sign without two hex digits after it stays as it is: "%" at the end, "%zz" with
  // non-hex digits, and "%4" with one digit.
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
}

TEST(FileNameFromAddress, TakesTheLastSegmentDecoded) {
  const NameCase cases[] = {
      {"http://host/files/GB%2050016.pdf?token=1#top", "GB 50016.pdf"},
      {"http://host/files/%B1%EA%D7%BC.pdf", "\xe6\xa0\x87\xe5\x87\x86.pdf"},  // GBK escapes
      {"http://host/files/%E6%A0%87%E5%87%86.pdf", "\xe6\xa0\x87\xe5\x87\x86.pdf"},
      {"http://host/dir/", ""},
      {"http://host", ""},
      {"https://host:8443/a/b.zip", "b.zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_from_address(c.input), c.expected) << c.input;
}

TEST(SplitExtension, KeepsCompoundArchiveExtensions) {
  EXPECT_EQ(split_extension("a.pdf"), std::make_pair(std::string("a"), std::string(".pdf")));
  // A compound archive extension counts as one extension.
  EXPECT_EQ(split_extension("a.tar.gz"), std::make_pair(std::string("a"), std::string(".tar.gz")));
  EXPECT_EQ(split_extension("README"), std::make_pair(std::string("README"), std::string()));
  // A leading dot belongs to the name, so ".profile" has no extension.
  EXPECT_EQ(split_extension(".profile"), std::make_pair(std::string(".profile"), std::string()));
}

TEST(FreeFileName, NumbersTheNameUntilItIsFree) {
  const std::set<std::string> existing = {"a.pdf", "a (1).pdf", "b.tar.gz", "c"};
  const auto taken = [&](const std::string& name) { return existing.count(name) > 0; };
  EXPECT_EQ(free_file_name("new.pdf", taken), "new.pdf");
  // Both "a.pdf" and "a (1).pdf" are taken, so numbering goes on to 2.
  EXPECT_EQ(free_file_name("a.pdf", taken), "a (2).pdf");
  // The number goes before the whole compound extension.
  EXPECT_EQ(free_file_name("b.tar.gz", taken), "b (1).tar.gz");
  EXPECT_EQ(free_file_name("c", taken), "c (1)");
}

TEST(FreeFileName, CountsFilesAndDanglingLinksInAFolder) {
  const testing::TempFolder temp;
  const auto& folder = temp.path();
  testing::write_file(folder / "x.pdf", "x");
  // A link whose target does not exist still occupies "x (1).pdf", so the free name must skip to
  // 2.
  std::filesystem::create_symlink(folder / "nowhere", folder / "x (1).pdf");
  EXPECT_EQ(free_file_name_in(folder, "x.pdf"), "x (2).pdf");
  EXPECT_EQ(free_file_name_in(folder, "y.pdf"), "y.pdf");
}

}  // namespace
}  // namespace tolvaren
