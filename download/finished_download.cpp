/*
 * Moves, reads and removes the record kept beside a saved download, found through
 * part_file_for(saved). The read and the removal act only while no .part of that name exists,
 * since such a .part owns the record.
 */
#include "download/finished_download.h"

#include "download/download_job.h"
#include "download/part_record.h"
#include "files/file_system.h"

namespace tolvaren {

namespace {

// An entry whose status cannot be read counts as present, so a doubtful place is left alone.
bool has_entry(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error)) ||
         (error && error != std::errc::no_such_file_or_directory);
}

}  // namespace

bool keep_download_record(const std::filesystem::path& part, const std::filesystem::path& saved) {
  const std::filesystem::path kept = part_file_for(saved);
  if (!read_part_record(part)) return false;
  if (kept == part) return true;
  // Refuses when the .part name or its record name is already in use at the new place.
  if (has_entry(kept) || has_entry(part_record_path(kept))) return false;
  return rename_no_replace(part_record_path(part), part_record_path(kept)) == 0;
}

std::optional<std::string> unrecorded_download_address(const std::filesystem::path& saved) {
  const std::filesystem::path part = part_file_for(saved);
  if (has_entry(part) || !is_plain_file_entry(saved)) return std::nullopt;
  const std::optional<PartRecord> record = read_part_record(part);
  if (!record) return std::nullopt;
  return record->address;
}

void forget_download_record(const std::filesystem::path& saved) {
  const std::filesystem::path part = part_file_for(saved);
  if (!has_entry(part)) remove_part_record(part);
}

}  // namespace tolvaren
