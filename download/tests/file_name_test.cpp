#include "download/file_name.h"

#include <gtest/gtest.h>

#include <set>

#include "files/file_system.h"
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
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.input), c.expected) << c.input;
}

// A file dialog reads a name that starts with "~" as a user's home folder: "~news" is
// /var/spool/news.
TEST(SanitizeFileName, NeverStartsWithATilde) {
  const NameCase cases[] = {
      {"~news", "news"},
      {"~", "download"},
      {"~/.bashrc", "_.bashrc"},
      {". ~~root", "root"},
      {"\xe2\x80\xae~news", "news"},  // a hidden character before the tilde goes first
      {"a~b.pdf", "a~b.pdf"},
      {"backup~", "backup~"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.input), c.expected) << c.input;
}

// Characters that do not show as themselves would let a name read as something else:
// "\u202Efdp.exe" shows as "exe.pdf".
TEST(SanitizeFileName, RemovesInvisibleAndDirectionCharacters) {
  const NameCase cases[] = {
      {"report\xe2\x80\xae" "fdp.exe", "reportfdp.exe"},           // U+202E right-to-left override
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad.x", "x"},  // embeddings, pop, LTR override
      {"a\xe2\x81\xa6" "b\xe2\x81\xa7" "c\xe2\x81\xa8" "d\xe2\x81\xa9.pdf", "abcd.pdf"},  // isolates
      {"a\xe2\x80\x8e" "b\xe2\x80\x8f" "c\xd8\x9c.pdf", "abc.pdf"},  // LRM, RLM, Arabic letter mark
      {"in\xe2\x80\x8bvis\xe2\x80\x8cib\xe2\x80\x8dle\xe2\x81\xa0.pdf", "invisible.pdf"},  // ZWSP, ZWNJ, ZWJ, WJ
      {"\xef\xbb\xbf" "bom.txt", "bom.txt"},                        // U+FEFF
      {"soft\xc2\xadhyphen", "softhyphen"},                      // U+00AD
      {"line\xe2\x80\xa8sep\xe2\x80\xa9.txt", "linesep.txt"},   // U+2028, U+2029
      {"pua\xee\x80\x80\xef\xa3\xbf.pdf", "pua.pdf"},           // U+E000, U+F8FF
      {"pua\xf3\xb0\x80\x80\xf4\x8f\xbf\xbd.pdf", "pua.pdf"},   // U+F0000, U+10FFFD
      {"tag\xf3\xa0\x80\x81.pdf", "tag.pdf"},                    // U+E0001
      {"non\xef\xbf\xbe\xef\xb7\x90.pdf", "non.pdf"},           // U+FFFE, U+FDD0
      // Visible neighbours stay: CJK, a no-break space, a variation selector, Hebrew letters.
      {"\xe6\xa0\x87\xc2\xa0\xe2\x9c\x8c\xef\xb8\x8f\xd7\x90.pdf", "\xe6\xa0\x87\xc2\xa0\xe2\x9c\x8c\xef\xb8\x8f\xd7\x90.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.input), c.expected) << c.input;
}

TEST(SanitizeFileName, CutsLongNamesKeepingTheExtensionAndWholeCharacters) {
  std::string long_name;
  for (int i = 0; i < 200; ++i) long_name += "\xe6\xa0\x87";  // 600 bytes
  const std::string clean = sanitize_file_name(long_name + ".pdf");
  EXPECT_LE(clean.size(), 238u);
  EXPECT_TRUE(clean.ends_with(".pdf"));
  EXPECT_TRUE(is_valid_utf8(clean));
}

TEST(SanitizeFileName, ACutNameEndsInNeitherSpaceNorDot) {
  // No extension to keep: the cut at 238 bytes falls right after spaces or dots, which go too.
  for (const std::string cut_after : {" ", ". ", " . "}) {
    const std::string kept(238 - cut_after.size(), 'a');
    const std::string clean = sanitize_file_name(kept + cut_after + "x" + std::string(30, 'b'));
    EXPECT_EQ(clean, kept) << '"' << cut_after << '"';
    EXPECT_EQ(sanitize_file_name(clean), clean);
  }
}

// The names of a download in flight and of its record are never a finished file's.
TEST(SanitizeFileName, NeverEndsInTheNameOfAPartOrARecord) {
  const NameCase cases[] = {
      {"Doc.pdf.part.meta", "Doc.pdf.part_meta"},
      {"Doc.pdf.part", "Doc.pdf_part"},
      {"Doc.PDF.Part", "Doc.PDF_Part"},
      {"Doc.pdf.part.META.", "Doc.pdf.part_META"},  // a trailing dot goes first
      {".part", "part"},
      {"Doc.part.pdf", "Doc.part.pdf"},
      {"Doc.parts", "Doc.parts"},
      {"tolvaren-index.csv", "tolvaren-index_csv"},  // the folder's index
      {"Tolvaren-Index.CSV", "Tolvaren-Index_CSV"},
      {"my tolvaren-index.csv", "my tolvaren-index.csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitize_file_name(c.input), c.expected) << c.input;
    EXPECT_FALSE(is_part_file_name(sanitize_file_name(c.input))) << c.input;
  }
  // Also when the cut of a long name leaves one.
  const std::string cut = sanitize_file_name(std::string(233, 'a') + ".part" + std::string(40, 'b'));
  EXPECT_FALSE(is_part_file_name(cut)) << cut;
}

// However often a name is numbered, the name and its ".part.meta" fit in 255 bytes.
TEST(NumberedFileName, LeavesRoomForTheNumberAndTheRecord) {
  const std::string longest = sanitize_file_name(std::string(300, 'a') + ".pdf");
  ASSERT_EQ(longest.size(), 238u);
  EXPECT_EQ(numbered_file_name("a.pdf", 2), "a (2).pdf");
  std::string name = longest;
  for (int round = 0; round < 3; ++round) {
    name = numbered_file_name(name, round == 2 ? 9999 : 1);
    EXPECT_LE(name.size() + std::string(".part.meta").size(), 255u) << name;
    EXPECT_TRUE(name.ends_with(round == 2 ? " (9999).pdf" : " (1).pdf")) << name;
  }
  std::string chinese;
  for (int i = 0; i < 78; ++i) chinese += "\xe6\xa0\x87";  // 234 bytes
  const std::string numbered = numbered_file_name(numbered_file_name(chinese + ".pdf", 1), 1);
  EXPECT_LE(numbered.size() + 10, 255u);
  EXPECT_TRUE(is_valid_utf8(numbered));
}

TEST(PercentDecode, DecodesEscapesAndKeepsStrayPercents) {
  EXPECT_EQ(percent_decode("a%20b%2Fc%e6%a0%87"), "a b/c\xe6\xa0\x87");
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
  EXPECT_EQ(split_extension("a.tar.gz"), std::make_pair(std::string("a"), std::string(".tar.gz")));
  EXPECT_EQ(split_extension("README"), std::make_pair(std::string("README"), std::string()));
  EXPECT_EQ(split_extension(".profile"), std::make_pair(std::string(".profile"), std::string()));
}

TEST(FreeFileName, NumbersTheNameUntilItIsFree) {
  const std::set<std::string> existing = {"a.pdf", "a (1).pdf", "b.tar.gz", "c"};
  const auto taken = [&](const std::string& name) { return existing.count(name) > 0; };
  EXPECT_EQ(free_file_name("new.pdf", taken), "new.pdf");
  EXPECT_EQ(free_file_name("a.pdf", taken), "a (2).pdf");
  EXPECT_EQ(free_file_name("b.tar.gz", taken), "b (1).tar.gz");
  EXPECT_EQ(free_file_name("c", taken), "c (1)");
}

TEST(FreeFileName, CountsFilesAndDanglingLinksInAFolder) {
  if (!testing::symlinks_supported()) GTEST_SKIP() << "this system makes no symbolic links";
  const testing::TempFolder temp;
  const auto& folder = temp.path();
  testing::write_file(folder / "x.pdf", "x");
  std::filesystem::create_symlink(folder / "nowhere", folder / "x (1).pdf");
  EXPECT_EQ(free_file_name_in(folder, "x.pdf"), "x (2).pdf");
  EXPECT_EQ(free_file_name_in(folder, "y.pdf"), "y.pdf");
}

// Windows' file systems see "ABC.pdf" and "abc.pdf" as one file: a folder saved on Linux and
// copied there would lose one of two titles that differ only in letter case. So a name is taken
// by any name that equals it case-blind, on every platform, for the letters Windows folds too.
TEST(FreeFileName, TakesANameThatDiffersOnlyInLetterCaseAsTaken) {
  const testing::TempFolder temp;
  const auto& folder = temp.path();
  for (const char* name : {"GB 1 Abc.pdf", "ＦＵＬＬ.pdf", "第Ⅱ部分.pdf", "Éa.pdf", "Ωμ.pdf", "Дом.pdf"}) {
    testing::write_file(folder / path_from_utf8(name), "x");
  }
  struct Case {
    const char* wanted;
    const char* free;
  };
  const Case cases[] = {
      {"GB 1 ABC.pdf", "GB 1 ABC (1).pdf"}, {"gb 1 abc.PDF", "gb 1 abc (1).PDF"},
      {"ｆｕｌｌ.pdf", "ｆｕｌｌ (1).pdf"},     {"第ⅱ部分.pdf", "第ⅱ部分 (1).pdf"},
      {"éA.pdf", "éA (1).pdf"},             {"ωΜ.pdf", "ωΜ (1).pdf"},
      {"ДОМ.pdf", "ДОМ (1).pdf"},           {"GB 1 Abd.pdf", "GB 1 Abd.pdf"},
      {"建筑.pdf", "建筑.pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(free_file_name_in(folder, c.wanted), c.free) << c.wanted;
    EXPECT_EQ(is_taken_name(folder / path_from_utf8(c.wanted)), std::string(c.free) != c.wanted) << c.wanted;
  }
  EXPECT_EQ(file_name_case_key("GB/T 1 Abc ＡＢ Ⅻ Ç.PDF"), "gb/t 1 abc ａｂ ⅻ ç.pdf");
}

// Windows keeps these names for its devices: "NUL.pdf" there would be the null device. A folder
// of standards is often shared with Windows, so the rule holds on every platform.
TEST(SanitizeFileName, GivesWindowsDeviceNamesAnUnderscore) {
  const NameCase cases[] = {
      {"CON", "CON_"},
      {"nul.pdf", "nul_.pdf"},
      {"Aux.tar.gz", "Aux_.tar.gz"},
      {"PRN .txt", "PRN_ .txt"},
      {"COM1.pdf", "COM1_.pdf"},
      {"lpt9", "lpt9_"},
      {"COM\xc2\xb9.pdf", "COM\xc2\xb9_.pdf"},  // a superscript 1
      {"CONIN$", "CONIN$_"},
      {"NUL.", "NUL_"},  // the trailing dot goes first
      {"COM0.pdf", "COM0.pdf"},
      {"COM10.pdf", "COM10.pdf"},
      {"CONSOLE.pdf", "CONSOLE.pdf"},
      {"NULL", "NULL"},
      {"a.NUL", "a.NUL"},
      {"GB CON.pdf", "GB CON.pdf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitize_file_name(c.input), c.expected) << c.input;
    EXPECT_FALSE(is_windows_device_name(sanitize_file_name(c.input))) << c.input;
  }
}

// What Windows refuses in a name never survives: its characters, a trailing dot or space.
TEST(SanitizeFileName, GivesNamesWindowsAccepts) {
  const NameCase cases[] = {
      {"a<b>c:d\"e|f?g*h\\i.pdf", "a_b_c_d_e_f_g_h_i.pdf"},
      {"name. . .", "name"},
      {"\xe6\xa0\x87\xe5\x87\x86 .", "\xe6\xa0\x87\xe5\x87\x86"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.input), c.expected) << c.input;
}

std::string repeat(std::string_view text, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

// A folder of ASCII letters `depth` characters below the root, and the room it leaves for a name
// in Windows' 260 units: its absolute path, a separator, " (9999)", ".part.meta" and the NUL.
struct DeepFolder {
  explicit DeepFolder(size_t depth) : path(std::filesystem::absolute(std::filesystem::path("/") / std::string(depth, 'f'))) {}
  size_t room() const { return 260 - path.native().size() - 1 - 7 - 10 - 1; }
  std::filesystem::path path;
};

TEST(FitFileNameToFolder, KeepsAPathInsideWindowsLimit) {
  const DeepFolder folder(100);
  const size_t stem = folder.room() - 4;  // what ".pdf" leaves
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"short.pdf", "short.pdf"},
      {std::string(stem, 'a') + ".pdf", std::string(stem, 'a') + ".pdf"},
      {std::string(200, 'a') + ".pdf", std::string(stem, 'a') + ".pdf"},
      // A Chinese character is one UTF-16 unit, not its three UTF-8 bytes.
      {repeat("\xe6\xa0\x87", 200) + ".pdf", repeat("\xe6\xa0\x87", stem) + ".pdf"},
      // A character outside the BMP is two units, and never cut in half.
      {repeat("\xf0\xa0\x80\x80", 100), repeat("\xf0\xa0\x80\x80", (stem + 4) / 2)},
      // A cut that ends in a space is tidied.
      {std::string(stem - 1, 'a') + " b.pdf", std::string(stem - 1, 'a') + ".pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_file_name_to_folder(folder.path, c.name), c.expected) << c.name;
}

TEST(FitFileNameToFolder, LeavesSixteenUnitsInADeepFolder) {
  const DeepFolder deep(250);
  EXPECT_EQ(fit_file_name_to_folder(deep.path, std::string(40, 'a') + ".pdf"), std::string(12, 'a') + ".pdf");
  // A cut to a device name gets its "_" too.
  EXPECT_EQ(fit_file_name_to_folder(deep.path, "CON" + std::string(20, ' ') + "tail.pdf"), "CON_.pdf");
}

}  // namespace
}  // namespace tolvaren
