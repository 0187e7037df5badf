// A download saved but not yet recorded in its folder's index: the .part's record, kept beside
// the saved file ("NAME.pdf.part.meta" with no "NAME.pdf.part"), names the address the file came
// from until its row is written. A run killed between the save and the row leaves it, so that the
// next run that downloads that address records the file instead of saving a " (1)" copy beside
// it. Only a batch keeps it (DownloadSettings::keep_part_record). The record travels with the
// folder and is read as hostile: it only ever vouches for a file the folder holds under the
// record's own name, as a row of the index could.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tolvaren {

// Moves the record of the finished .part `part` beside the file just saved from it at `saved`
// (nothing to move when they share it). False when `part` has no record or its new place is
// taken; the caller then removes it.
bool keep_download_record(const std::filesystem::path& part, const std::filesystem::path& saved);

// The address of the download saved at `saved` and not yet recorded: its kept record's, when
// `saved` is a regular file (not a link) with no .part of its own; nullopt otherwise.
std::optional<std::string> unrecorded_download_address(const std::filesystem::path& saved);

// Removes the kept record of the file `saved`, once the file is recorded. Nothing when there is
// none, or while a .part of that name is there (the record is that one's).
void forget_download_record(const std::filesystem::path& saved);

}  // namespace tolvaren
