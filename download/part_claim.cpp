// Trying the target's name, then "stem (n).ext", until a .part is free or ours.
#include "download/part_claim.h"

#include <cerrno>

#include "download/download_job.h"
#include "download/file_name.h"
#include "download/part_record.h"
#include "files/file_system.h"
#include "files/written_lately.h"

namespace tolvaren {

namespace {

// Names tried after the target's own; each one is a few system calls.
constexpr int kMaxOtherNames = 100;
// How long an empty .part without a record counts as another download's, being set up.
constexpr std::chrono::seconds kSetUpSeconds{5};

DownloadError write_failure(int error_number) {
  DownloadError error;
  error.failure = DownloadFailure::cannot_write_file;
  error.system_error = error_number;
  return error;
}

enum class Outcome { ours, not_ours, failed };

// Opens the .part of `target` for `address`: a new one (recorded now, when nothing has its
// record's name yet) or one recorded for `address` (its validator goes to `validator`).
Outcome open_part(const std::filesystem::path& target, const std::string& address, std::optional<PartFile>& file,
                  std::string& validator, DownloadError& error) {
  const std::filesystem::path part = part_file_for(target);
  PartFileOpening opening = PartFile::open(part);
  if (opening.not_plain) return Outcome::not_ours;
  if (!opening.file) {
    if (opening.error.failure != DownloadFailure::file_busy) {
      error = opening.error;
      return Outcome::failed;
    }
    // Another download is writing it: this address's own (wait for it) or another's (go around).
    // One without a record yet is being set up by another program that just created it: most
    // likely for the same address, so it is waited for too.
    const std::optional<PartRecord> record = read_part_record(part);
    if (!record || record->address == address) {
      error = opening.error;
      return Outcome::failed;
    }
    return Outcome::not_ours;
  }
  const std::optional<PartRecord> record =
      opening.created ? std::nullopt : read_part_record(part);
  if (record) {
    if (record->address != address) return Outcome::not_ours;
    validator = record->validator;
  } else if (!opening.created) {
    // An empty one made in the last seconds is most likely another download's, created just
    // now and not yet locked by it (its record follows at once): wait for it like a busy one.
    if (opening.file->size() == 0 && written_lately(part, kSetUpSeconds)) {
      error.failure = DownloadFailure::file_busy;
      return Outcome::failed;
    }
    // A .part nobody recorded is not one this program made for a download (a planted file,
    // the user's own, or one from before records were kept): never written, renamed or removed.
    return Outcome::not_ours;
  } else if (const int failed = write_part_record(part, PartRecord{address, {}}); failed != 0) {
    opening.file->discard();
    // Something that is no record of ours has the record's name: leave it and go around.
    if (failed == EEXIST) return Outcome::not_ours;
    error = write_failure(failed);
    return Outcome::failed;
  }
  file.emplace(std::move(*opening.file));
  return Outcome::ours;
}

}  // namespace

std::optional<ClaimedPart> claim_part_file(const std::filesystem::path& target, bool replace_existing,
                                           const std::string& address, DownloadError& error) {
  const std::filesystem::path folder = target.parent_path();
  // A finished file never takes the name of a .part or a record: that one may be in flight.
  const std::string name = utf8_of(target.filename());
  const bool renamed = is_part_file_name(name);
  const std::filesystem::path first = renamed ? folder / path_from_utf8(without_part_suffix(name)) : target;
  replace_existing = replace_existing && !renamed;
  for (int n = 0; n <= kMaxOtherNames; ++n) {
    const std::filesystem::path candidate = n == 0 ? first : folder / path_from_utf8(numbered_file_name(utf8_of(first.filename()), n));
    // Another name must be free as a whole: the user agreed to replace only the target.
    if ((n > 0 || renamed) && is_taken_name(candidate)) continue;
    std::optional<PartFile> file;
    std::string validator;
    switch (open_part(candidate, address, file, validator, error)) {
      case Outcome::ours:
        return ClaimedPart{std::move(*file), candidate, n == 0 && replace_existing, std::move(validator)};
      case Outcome::failed:
        return std::nullopt;
      case Outcome::not_ours:
        break;
    }
  }
  error = write_failure(EEXIST);
  return std::nullopt;
}

}  // namespace tolvaren
