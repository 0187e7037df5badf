// tolvaren-cli verify: a folder checked against its index, one line per difference on standard
// output; nothing there and exit 0 when every recorded file is as it was saved; exit 1 for a
// folder without an index. --prune drops the rows of files that are gone; --repair downloads
// missing and changed files again, keeping a changed copy under a name that says so.

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <unordered_map>

#include "cli/commands.h"
#include "cli/folder_words.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "cli/system_error_words.h"
#include "cli/window_words.h"
#include "collection/recorded_move.h"
#include "collection/replaced_files.h"
#include "download/download_error.h"
#include "download/download_job.h"
#include "download/file_name.h"
#include "download/folder_index.h"
#include "files/file_system.h"

namespace tolvaren::cli {

namespace {

std::string difference_words(FolderDifferenceKind kind) {
  switch (kind) {
    case FolderDifferenceKind::index_problem: return _("index");
    case FolderDifferenceKind::missing: return _("missing");
    case FolderDifferenceKind::not_plain_file: return _("not a plain file");
    case FolderDifferenceKind::size_changed: return _("size changed");
    case FolderDifferenceKind::content_changed: return _("content changed");
    case FolderDifferenceKind::unreadable: return _("unreadable");
  }
  return _("different");
}

// A difference's detail in the run's language. The folder's index gives it in English of a few
// fixed shapes ("recorded R bytes, found F", "recorded R, found F", "line N: kind"); any other
// stays as it is.
std::string detail_words(const FolderDifference& difference) {
  const std::string_view detail = difference.detail;
  const size_t found = detail.find(", found ");
  if (detail.substr(0, 9) == "recorded " && found != std::string_view::npos) {
    std::string_view recorded = detail.substr(9, found - 9);
    const std::string now(detail.substr(found + 8));
    if (recorded.size() > 6 && recorded.substr(recorded.size() - 6) == " bytes") {
      recorded.remove_suffix(6);
      return fill(_("recorded %1 bytes, found %2"), {recorded, now});
    }
    return fill(_("recorded %1, found %2"), {recorded, now});
  }
  const size_t colon = detail.find(": ");
  if (detail.substr(0, 5) == "line " && colon != std::string_view::npos) {
    return fill(_("line %1: %2"), {detail.substr(5, colon - 5), detail.substr(colon + 2)});
  }
  return difference.detail;
}

}  // namespace

int run_verify(const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << fill(_("%1: not a folder"), {one_line(utf8_of(folder))}) << "\n";
    return kExitUsage;
  }
  // No index: nothing was recorded there to match, which is not a folder that matches.
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder / kFolderIndexName, error))) {
    io.err << "tolvaren-cli: "
           << fill(_("%1 has no index (%2)"), {one_line(utf8_of(folder)), kFolderIndexName}) << "\n";
    return kExitFailed;
  }
  finish_interrupted_move(folder);
  // The check and the index its summary counts, under one hold of the folder's lock, shared:
  // another run's move of a recorded file is seen whole (a folder that cannot be locked, such
  // as a read-only one, is checked all the same).
  const FolderLock lock = FolderLock::take(folder, LockKind::shared);
  const std::vector<FolderDifference> differences = lock.ok() ? verify_folder(lock) : verify_folder(folder);
  for (const FolderDifference& d : differences) {
    io.out << difference_words(d.kind) << _(": ");
    if (!d.file_name.empty()) io.out << one_line(d.file_name);
    if (!d.file_name.empty() && !d.detail.empty()) io.out << " (" << one_line(detail_words(d)) << ")";
    if (d.file_name.empty()) io.out << one_line(detail_words(d));
    io.out << '\n';
  }
  if (const auto failure = output_failure(io)) return *failure;
  if (differences.empty()) {
    // Files, not rows: a file saved again has several rows.
    const FolderIndex index = lock.ok() ? read_folder_index(lock) : read_folder_index(folder);
    const std::vector<bool> latest = latest_row_flags(index);
    const size_t files = static_cast<size_t>(std::count(latest.begin(), latest.end(), true));
    io.err << "tolvaren-cli: "
           << fill(_n("%1 recorded file matches the index of %2",
                      "%1 recorded files match the index of %2", files),
                   {std::to_string(files), one_line(utf8_of(folder))})
           << "\n";
  }
  return differences.empty() ? kExitOk : kExitFailed;
}

}  // namespace tolvaren::cli

namespace tolvaren::cli {

namespace {

// The folder's lock, exclusive, for a check and the changes that follow it, with a step left by
// a killed run finished first. When it cannot be taken, says so, and the lock is not ok().
FolderLock lock_to_change(const std::filesystem::path& folder, Io& io) {
  FolderLock lock = FolderLock::take(folder);
  if (!lock.ok()) {
    io.err << "tolvaren-cli: "
           << fill(_("the index of %1 could not be changed: %2"),
                   {one_line(utf8_of(folder)), system_error_words(lock.error())})
           << "\n";
    return lock;
  }
  finish_interrupted_move(lock);
  return lock;
}

bool is_gone(const std::filesystem::path& folder, const std::string& recorded) {
  std::error_code error;
  const std::filesystem::file_status status = symlink_status(folder / path_from_utf8(recorded), error);
  return status.type() == std::filesystem::file_type::not_found && error == std::errc::no_such_file_or_directory;
}

// Whether the latest row of `row.file_name` is still `row` (no other run changed it meanwhile).
bool still_recorded(const FolderIndex& index, const SavedFile& row) {
  for (size_t i = index.files.size(); i-- > 0;) {
    if (index.files[i].file_name == row.file_name) return index.files[i] == row;
  }
  return false;
}

// Downloads the file of `row` again: into its recorded name when that is free (a missing file),
// else beside it (a changed file, which is set aside only once the fresh copy is complete).
// Then, under the folder's lock: a fresh copy in place takes the place of the name's rows; one
// beside a changed file is recorded under its own name, the changed file set aside under
// "NAME (已修改)" with its rows (taking its digest as it is now), and the fresh copy moved to
// the name, each a recorded step. The failure's words; empty when the name holds a fresh copy.
std::string download_again(const Session& session, const std::filesystem::path& folder, const SavedFile& row,
                           Io& io) {
  if (row.link.empty()) return _("the index records no link for it");
  if (!still_recorded(read_folder_index(folder), row)) return _("its row changed meanwhile; not repaired");
  const LinkResolution resolution = resolve_link(session, row.link);
  if (!resolution.ok()) return resolution.failure_words();
  DownloadJob job(resolution.address, session.download);
  const ProbeResult probe = job.probe();
  if (!probe.error.ok()) return download_failure_words(probe.error);
  const std::filesystem::path target = folder / path_from_utf8(row.file_name);
  const DownloadResult result = job.download(target, /*replace_existing=*/false, probe.size, {});
  if (!result.error.ok()) return download_failure_words(result.error);
  io.out << utf8_of(result.saved_as) << "\n";

  SavedFile fresh = row;
  fresh.address = resolution.address;
  fresh.bytes = static_cast<uint64_t>(result.bytes);
  fresh.sha256 = result.sha256;
  fresh.saved_at = to_local_time(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
  const std::string prefix = row.file_name.substr(0, row.file_name.size() - bare_file_name(row.file_name).size());
  fresh.file_name = prefix + utf8_of(result.saved_as.filename());
  const std::string saved_words = utf8_of(result.saved_as);

  const FolderLock lock = FolderLock::take(folder);
  if (!lock.ok()) return fill(_("saved as %1 but not recorded in the index"), {saved_words});
  if (!still_recorded(read_folder_index(lock), row)) {
    record_saved_file(lock, fresh);
    return fill(_("its row changed meanwhile; the fresh copy is kept as %1"), {saved_words});
  }
  if (fresh.file_name == row.file_name) {
    // One row for the name: the fresh copy's, in place of the rows of the file that was lost.
    const IndexWriteResult recorded = change_folder_index(lock, [&](std::vector<SavedFile>& rows) {
      std::erase_if(rows, [&](const SavedFile& r) { return r.file_name == row.file_name; });
      rows.push_back(fresh);
      return true;
    });
    return recorded.ok() ? "" : fill(_("saved as %1 but not recorded in the index"), {saved_words});
  }
  if (!record_saved_file(lock, fresh).ok()) return fill(_("saved as %1 but not recorded in the index"), {saved_words});
  if (is_taken_name(target)) {
    const std::string kept_name = changed_copy_recorded_name(folder, row.file_name);
    const MoveOutcome kept = move_recorded_file(lock, {row.file_name, kept_name, "", /*take_digest=*/true});
    if (!kept.ok()) {
      return fill(_("the changed copy could not be set aside (%1); the fresh copy is kept as %2"),
                  {move_failure_words(kept), saved_words});
    }
    io.err << fill(_("kept the changed copy: %1"), {one_line(kept_name)}) << "\n";
  }
  const MoveOutcome placed = move_recorded_file(lock, {fresh.file_name, row.file_name, "", false});
  if (!placed.ok()) {
    return fill(_("the fresh copy could not take its name (%1); it is kept as %2"),
                {move_failure_words(placed), saved_words});
  }
  return "";
}

}  // namespace

int run_prune(const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << fill(_("%1: not a folder"), {one_line(utf8_of(folder))}) << "\n";
    return kExitUsage;
  }
  // The look at the files and the rewrite under one hold of the lock: a file moved meanwhile by
  // another run (get --update) has its row changed before this looks, or after this wrote.
  const FolderLock lock = lock_to_change(folder, io);
  if (!lock.ok()) return kExitFailed;
  std::vector<std::string> dropped;
  size_t dropped_rows = 0;
  const IndexWriteResult result = change_folder_index(lock, [&](std::vector<SavedFile>& rows) {
    dropped.clear();
    dropped_rows = 0;
    std::unordered_map<std::string, bool> gone;  // by recorded name, each looked at once
    std::vector<SavedFile> kept;
    kept.reserve(rows.size());
    for (SavedFile& row : rows) {
      const auto [place, added] = gone.try_emplace(row.file_name, false);
      if (added) {
        place->second = is_gone(folder, row.file_name);
        if (place->second) dropped.push_back(row.file_name);
      }
      if (place->second) {
        ++dropped_rows;
      } else {
        kept.push_back(std::move(row));
      }
    }
    rows = std::move(kept);
    return !dropped.empty();
  });
  if (!result.ok() && !(result.failure == IndexWriteFailure::system && result.system_error == ENOENT)) {
    io.err << "tolvaren-cli: "
           << fill(_("the index of %1 could not be changed: %2"),
                   {one_line(utf8_of(folder)), index_failure_text(result.failure, result.system_error)})
           << "\n";
    return kExitFailed;
  }
  for (const std::string& name : dropped) io.out << fill(_("dropped: %1"), {one_line(name)}) << "\n";
  if (const auto failure = output_failure(io)) return *failure;
  io.err << "tolvaren-cli: "
         << fill(_n("%1 row of files no longer in the folder dropped from its index (no file was removed)",
                    "%1 rows of files no longer in the folder dropped from its index (no file was removed)",
                    dropped_rows),
                 {std::to_string(dropped_rows)})
         << "\n";
  return kExitOk;
}

int run_repair(const Session& session, const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << fill(_("%1: not a folder"), {one_line(utf8_of(folder))}) << "\n";
    return kExitUsage;
  }
  // The check and the rows it repairs from, under the folder's lock, exclusive: a step left by
  // a killed run is finished first, and no other run moves a file between the two looks. The
  // downloads run without it; each repair looks at its row again under the lock.
  FolderIndex index;
  std::vector<FolderDifference> differences;
  {
    const FolderLock lock = lock_to_change(folder, io);
    if (!lock.ok()) return kExitFailed;
    index = read_folder_index(lock);
    differences = verify_folder(lock);
  }
  const std::vector<bool> latest = latest_row_flags(index);
  bool failed = false;
  for (const FolderDifference& difference : differences) {
    if (session.cancel->load()) return kExitInterrupted;
    const bool changed = difference.kind == FolderDifferenceKind::size_changed ||
                         difference.kind == FolderDifferenceKind::content_changed;
    if (difference.kind != FolderDifferenceKind::missing && !changed) {
      io.err << fill(_("not repaired: %1: %2"),
                     {difference_words(difference.kind),
                      one_line(difference.file_name.empty() ? difference.detail : difference.file_name)})
             << "\n";
      failed = true;
      continue;
    }
    const SavedFile* row = nullptr;
    for (size_t i = 0; i < index.files.size(); ++i) {
      if (latest[i] && index.files[i].file_name == difference.file_name) row = &index.files[i];
    }
    if (row == nullptr) continue;
    const std::string failure = download_again(session, folder, *row, io);
    if (!failure.empty()) {
      io.err << fill(_("not repaired: %1: %2"), {one_line(row->file_name), one_line(failure)}) << "\n";
      failed = true;
    }
  }
  if (const auto failure = output_failure(io)) return *failure;
  return failed ? kExitFailed : kExitOk;
}

}  // namespace tolvaren::cli
