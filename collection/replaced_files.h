// Files set aside, never deleted: a replaced edition moved into the folder's 已被代替/ subfolder,
// and a changed copy kept beside a fresh one under a name that says so ("NAME (已修改).pdf").
// Either way the file is renamed within the folder as a recorded step (move_recorded_file),
// never through a link, never over another file (a name that is taken gets the usual " (n)").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "collection/recorded_move.h"
#include "download/folder_index.h"

namespace tolvaren {

struct ReplacedFile {
  std::string old_name;  // as the index recorded it
  std::string new_name;  // as the index records it now ("已被代替/NAME (1).pdf"), once moved
  MoveOutcome outcome;   // the move and the rows' change, or why not
  bool ok() const { return outcome.ok(); }
};

// Once the edition `replaced_by` of a standard is in force in the folder `lock` holds
// exclusively: moves each of `rows` (the standard's older files in force) into 已被代替/ and
// changes its rows, each one recorded step (move_recorded_file). A row no longer in force (moved
// or dropped meanwhile) is a no_row failure and its file stays.
std::vector<ReplacedFile> replace_old_editions(const FolderLock& lock, const std::vector<SavedFile>& rows,
                                               const std::string& replaced_by);

// The name under which the file recorded as `recorded` would be set aside: "已被代替/NAME" (to
// replaced) or "STEM (已修改).EXT" beside it (a changed copy), the first free of those with " (n)".
std::string replaced_name(const std::filesystem::path& folder, std::string_view recorded);
std::string changed_copy_recorded_name(const std::filesystem::path& folder, std::string_view recorded);

// The name a changed copy of `name` is kept under: "规范 (已修改).pdf" for "规范.pdf".
std::string changed_copy_name(std::string_view name);

}  // namespace tolvaren
