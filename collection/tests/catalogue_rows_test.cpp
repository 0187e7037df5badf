// The catalogue `list` prints: sorted by code, number (as a number) and year, filtered by words in
// the number or the title whatever their case or width, each row with its state.
#include <gtest/gtest.h>

#include "collection/catalogue_rows.h"
#include "collection/held_standards.h"
#include "download/sha256.h"
#include "tests/support/temp_folder.h"

namespace tolvaren {
namespace {

using testing::TempFolder;
using testing::write_file;

// The digest is that of empty content, which matches the empty files the tests write.
SavedFile row_of(const std::string& number, const std::string& title, const std::string& name) {
  SavedFile row;
  row.standard_number = number;
  row.title = title;
  row.file_name = name;
  row.sha256 = sha256_of("");
  return row;
}

TEST(CatalogueRows, SortedByCodeNumberAndYearAndFilteredByFoldedWords) {
  TempFolder folder;
  FolderIndex index;
  // Five rows: one without a number, one replaced and recorded under 已被代替/, and one (c.pdf) whose
  // file is never written.
  index.files = {
      row_of("GB 50016-2014", "GB 50016-2014 建筑设计防火规范", "b.pdf"),
      row_of("GB 9-2010", "GB 9-2010 Concrete Tests", "a.pdf"),
      row_of("", "会议纪要", "notes.pdf"),
      row_of("GB 50016-2006", "GB 50016-2006 建筑设计防火规范", "已被代替/b.pdf"),
      row_of("GB/T 1.1-2020", "GB/T 1.1-2020 导则", "c.pdf"),
  };
  index.files[3].replaced_by = "GB 50016-2014";
  // Only these three files are written; c.pdf and 已被代替/b.pdf are absent from the disk.
  for (const char* name : {"a.pdf", "b.pdf", "notes.pdf"}) write_file(folder / name, "");

  // A row without a number is shown by its title.
  const auto numbers = [&](const std::vector<std::string>& words) {
    std::vector<std::string> out;
    for (const CatalogueRow& row : catalogue_rows(index, folder.path(), words)) {
      out.push_back(row.number.empty() ? row.row.title : row.number);
    }
    return out;
  };
  // GB 9 comes before GB 50016 because the number compares as a number (9 < 50016), 2006 before
  // 2014 by year, GB/T after GB by code, and the row without a number comes last.
  EXPECT_EQ(numbers({}), (std::vector<std::string>{"GB 9-2010", "GB 50016-2006", "GB 50016-2014", "GB/T 1.1-2020",
                                                   "会议纪要"}));
  EXPECT_EQ(numbers({"防火"}), (std::vector<std::string>{"GB 50016-2006", "GB 50016-2014"}));
  // The full-width query matches the ASCII "Concrete" once width and case are folded.
  EXPECT_EQ(numbers({"ｃｏｎｃｒｅｔｅ"}), (std::vector<std::string>{"GB 9-2010"}));
  EXPECT_EQ(numbers({"gb/t"}), (std::vector<std::string>{"GB/T 1.1-2020"}));
  EXPECT_EQ(numbers({"50016", "2014"}), (std::vector<std::string>{"GB 50016-2014"}));
  EXPECT_TRUE(numbers({"50016", "2020"}).empty());
  // "GB50016" without a space matches both editions, and so does "gb50016-2006" matched only to
  // its own year.
  EXPECT_EQ(numbers({"GB50016"}), (std::vector<std::string>{"GB 50016-2006", "GB 50016-2014"}));
  EXPECT_EQ(numbers({"gb50016-2006"}), (std::vector<std::string>{"GB 50016-2006"}));

  const std::vector<CatalogueRow> rows = catalogue_rows(index, folder.path(), {});
  // rows[0] is GB 9-2010 with a.pdf on disk, rows[1] GB 50016-2006 whose replaced_by is set
  // although its file is absent, and rows[3] GB/T 1.1-2020 whose c.pdf is absent.
  EXPECT_EQ(rows[0].state, CatalogueState::saved);
  EXPECT_EQ(rows[1].state, CatalogueState::replaced);
  EXPECT_EQ(rows[3].state, CatalogueState::missing);
}

// gone.pdf is missing and eight.pdf is replaced, so both are left out although eight.pdf exists;
// a.pdf is held under the number read from its title.
TEST(HeldStandards, TheNewestEditionSavedLeadsAndReplacedOrMissingFilesAreLeftOut) {
  TempFolder folder;
  FolderIndex index;
  index.files = {
      row_of("GB 50016-2006", "", "old.pdf"),
      row_of("GB 50016-2014", "", "new.pdf"),
      row_of("", "GB 9-2010 Concrete Tests", "a.pdf"),  // the number from the title
      row_of("GB 7-2010", "", "gone.pdf"),
      row_of("GB 8-2010", "", "已被代替/eight.pdf"),
  };
  index.files[4].replaced_by = "GB 8-2020";
  for (const char* name : {"old.pdf", "new.pdf", "a.pdf"}) write_file(folder / name, "");
  std::filesystem::create_directory(folder / "已被代替");
  write_file(folder / "已被代替" / "eight.pdf", "");

  const std::vector<HeldStandard> held = held_standards(index, folder.path());
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].number.normalised(), "GB 9-2010");
  // The two editions of GB 50016 form one held standard, with the 2014 row first and the 2006 row
  // after it.
  EXPECT_EQ(held[1].number.normalised(), "GB 50016-2014");
  ASSERT_EQ(held[1].rows.size(), 2u);
  EXPECT_EQ(held[1].newest().file_name, "new.pdf");
  EXPECT_EQ(held[1].rows[1].file_name, "old.pdf");
}

}  // namespace
}  // namespace tolvaren
