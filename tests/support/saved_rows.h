// Files saved in a test folder as a download leaves them, with their rows: for the tests of what
// the program does with a folder's files and its index.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "download/folder_index.h"
#include "download/sha256.h"
#include "tests/support/temp_folder.h"

namespace tolvaren::testing {

// Writes `content` as the file `name` of `folder` (UTF-8; "已被代替/NAME" for one set aside)
// and returns its row, not yet recorded: the edition `number` with a title of it, the link
// `link` ("site/std/NAME" when blank) and the file's name, size and SHA-256.
inline SavedFile saved_file_row(const TempFolder& folder, const std::string& name, const std::string& content,
                                const std::string& number = "GB 90012-2010", const std::string& link = "") {
  write_file(folder / name, content);
  SavedFile row;
  row.standard_number = number;
  row.title = number + " 虚构建筑防火通用规范";
  row.link = link.empty() ? "site/std/" + name : link;
  row.file_name = name;
  row.bytes = content.size();
  row.sha256 = sha256_of(content);
  return row;
}

// As saved_file_row, with the row recorded in the folder's index (a failure fails the test).
inline SavedFile recorded_file_row(const TempFolder& folder, const std::string& name, const std::string& content,
                                   const std::string& number = "GB 90012-2010", const std::string& link = "") {
  SavedFile row = saved_file_row(folder, name, content, number, link);
  EXPECT_TRUE(record_saved_file(folder.path(), row).ok()) << name;
  return row;
}

}  // namespace tolvaren::testing
