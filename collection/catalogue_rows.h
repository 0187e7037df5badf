// A folder's index as the catalogue `tolvaren-cli list` prints: the latest row of each recorded
// file, sorted by code, number and year, each with its state, and filtered by words found in its
// number or title (letters of any case and full-width forms alike).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "download/folder_index.h"

namespace tolvaren {

enum class CatalogueState {
  saved,     // in force and there
  replaced,  // moved into 已被代替/ (row.replaced_by names the edition that replaced it)
  missing,   // not in the folder (or not a regular file there)
};

struct CatalogueRow {
  SavedFile row;
  std::string number;  // the normalised standard number; blank when the row has none
  CatalogueState state = CatalogueState::saved;
};

// `text` for matching: ASCII letters lower-cased, full-width forms (U+FF01-FF5E) and the
// ideographic space as their ASCII characters; other characters as they are.
std::string search_folded(std::string_view text);

// The catalogue of `index` in `folder`: rows whose number or title holds every one of `words`
// (all rows without words), by code, number (numerically), year; rows without a number last,
// by title.
std::vector<CatalogueRow> catalogue_rows(const FolderIndex& index, const std::filesystem::path& folder,
                                         const std::vector<std::string>& words);

}  // namespace tolvaren
