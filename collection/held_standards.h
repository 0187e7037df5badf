// The standards a folder holds, as its index records them: every file still in force (its row the
// latest for its name, not replaced, the file there), grouped by code and number, the newest
// edition saved first. What `outdated`, `get --update` and the window's 查新 check.
#pragma once

#include <filesystem>
#include <vector>

#include "download/folder_index.h"
#include "site/standard_number.h"

namespace tolvaren {

struct HeldStandard {
  StandardNumber number;        // the newest edition saved (code, number, year when known)
  std::vector<SavedFile> rows;  // its files in force, the newest edition's first
  const SavedFile& newest() const { return rows.front(); }
};

// The standard number a row records: its number field, else the first number of its title.
std::optional<StandardNumber> row_number(const SavedFile& row);

// Orders numbers by code, then number (part by part, as numbers), then year (none first).
bool number_before(const StandardNumber& a, const StandardNumber& b);

// The standards of `index` whose files are in `folder` as regular files, sorted by
// number_before. Rows without a standard number are left out: they cannot be looked up.
std::vector<HeldStandard> held_standards(const FolderIndex& index, const std::filesystem::path& folder);

}  // namespace tolvaren
