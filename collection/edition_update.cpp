/*
 * Puts a newly saved edition in force. Under the folder lock it first finishes any interrupted
 * move, then checks the new file and its index row, then hands the older rows to
 * replace_old_editions. superseded_rows gives, from a held standard, rows of the shape
 * put_edition_in_force takes as older.
 */
#include "collection/edition_update.h"

#include "files/file_system.h"

namespace tolvaren {

namespace {

// Whether the latest row of `name` in `index` is in force and records `edition`.
bool in_force_as(const FolderIndex& index, const std::string& name, const StandardNumber& edition) {
  // Walks from the end, because the last row with a name is its latest.
  for (size_t i = index.files.size(); i-- > 0;) {
    const SavedFile& row = index.files[i];
    if (row.file_name != name) continue;
    if (row.replaced()) return false;
    const std::optional<StandardNumber> number = row_number(row);
    // The year is compared beside same_standard, so only a row of exactly this edition passes: a
    // GB 50016-2006 row does not count for GB 50016-2014.
    return number && same_standard(*number, edition) && number->year == edition.year;
  }
  return false;
}

}  // namespace

EditionInForce put_edition_in_force(const std::filesystem::path& folder, const std::string& saved_name,
                                    const std::string& edition, const std::vector<SavedFile>& older) {
  EditionInForce result;
  const FolderLock lock = FolderLock::take(folder);
  if (!lock.ok()) return {InForceFailure::lock, lock.error(), {}};
  // A move left by a killed run is finished before the index is read, so the check below sees its
  // rows.
  finish_interrupted_move(lock);
  const std::optional<StandardNumber> number = parse_standard_number(edition);
  // A name with a folder part, such as one under 已被代替/, is refused: the new edition must lie in
  // the folder itself.
  if (!number || !is_indexable_file_name(saved_name) || bare_file_name(saved_name).size() != saved_name.size() ||
      !is_plain_file_entry(folder / path_from_utf8(saved_name)) ||
      !in_force_as(read_folder_index(lock), saved_name, *number)) {
    result.failure = InForceFailure::not_saved;
    return result;
  }
  std::vector<SavedFile> to_move;
  for (const SavedFile& row : older) {
    // The saved file itself is never moved, even if the caller lists it among the older rows.
    if (row.file_name != saved_name) to_move.push_back(row);
  }
  // Each older row is recorded as replaced by the normalised edition.
  result.replaced = replace_old_editions(lock, to_move, number->normalised());
  return result;
}

std::vector<SavedFile> superseded_rows(const HeldStandard& held) {
  std::vector<SavedFile> older;
  for (const SavedFile& row : held.rows) {
    const std::optional<StandardNumber> number = row_number(row);
    // An undated row counts as -1, so it is older than any dated newest. With the newest at 2014,
    // a 2006 row is returned and a 2014 row stays.
    if (number && number->year.value_or(-1) < held.number.year.value_or(-1)) older.push_back(row);
  }
  return older;
}

}  // namespace tolvaren
