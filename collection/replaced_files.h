// Files set aside, never deleted: a replaced edition moved into the folder's 已被代替/ subfolder,
// and a changed copy kept beside a fresh one under a name that says so ("NAME (已修改).pdf").
// Either way the file is renamed within the folder, never through a link, never over another
// file (a name that is taken gets the usual " (n)").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "download/folder_index.h"

namespace tolvaren {

enum class SetAsideFailure {
  none,
  not_plain_file,       // the file or the 已被代替 subfolder is a link or not a regular file/folder
  missing,              // the file is not there
  system,               // a system call failed (error)
};

struct SetAside {
  SetAsideFailure failure = SetAsideFailure::none;
  int error = 0;              // errno, for system
  std::string recorded_name;  // the file's new name as the index records it ("已被代替/NAME (1).pdf")
  bool ok() const { return failure == SetAsideFailure::none; }
};

// Moves the file recorded as `file_name` (a bare name) in `folder` into `folder`/已被代替/,
// creating that subfolder when there is none.
SetAside move_to_replaced(const std::filesystem::path& folder, std::string_view file_name);

// Renames the changed file recorded as `file_name` (bare, or in 已被代替/) to "STEM (已修改).EXT"
// in the same folder, so that a fresh copy can take its name.
SetAside keep_changed_copy(const std::filesystem::path& folder, std::string_view file_name);

// Records in the index of `folder` that the file recorded as `old_name` now lies at `new_name`,
// replaced by the edition `replaced_by` (blank: only moved): every row of the old name is changed,
// its latest becoming the index's last.
IndexWriteResult record_set_aside(const std::filesystem::path& folder, const std::string& old_name,
                                  const std::string& new_name, const std::string& replaced_by);

struct ReplacedFile {
  std::string old_name;  // as the index recorded it
  SetAside moved;        // where it went, or why it stayed
  bool recorded = false;  // the index tells the new place and the replacing edition
};

// Once the edition `replaced_by` of a standard is saved in `folder`: moves each of `rows` (the
// standard's files in force) into 已被代替/ and records that in the index, one by one. What
// `get --update` and the window's 查新 both do.
std::vector<ReplacedFile> replace_old_editions(const std::filesystem::path& folder,
                                               const std::vector<SavedFile>& rows,
                                               const std::string& replaced_by);

// The name a changed copy of `name` is kept under: "规范 (已修改).pdf" for "规范.pdf".
std::string changed_copy_name(std::string_view name);

}  // namespace tolvaren
