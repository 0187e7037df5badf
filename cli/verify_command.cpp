// tolvaren-cli verify: a folder checked against its index, one line per difference on standard
// output; nothing there and exit 0 when every recorded file is as it was saved; exit 1 for a
// folder without an index. --prune drops the rows of files that are gone; --repair downloads
// missing and changed files again, keeping a changed copy under a name that says so.

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "cli/window_words.h"
#include "collection/replaced_files.h"
#include "download/download_error.h"
#include "download/download_job.h"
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
  const std::vector<FolderDifference> differences = verify_folder(folder);
  for (const FolderDifference& d : differences) {
    io.out << difference_words(d.kind) << _(": ");
    if (!d.file_name.empty()) io.out << one_line(d.file_name);
    if (!d.file_name.empty() && !d.detail.empty()) io.out << " (" << one_line(detail_words(d)) << ")";
    if (d.file_name.empty()) io.out << one_line(detail_words(d));
    io.out << '\n';
  }
  if (const auto failure = output_failure(io)) return *failure;
  if (differences.empty()) {
    const FolderIndex index = read_folder_index(folder);
    io.err << "tolvaren-cli: "
           << fill(_n("%1 recorded file matches the index of %2",
                      "%1 recorded files match the index of %2", index.files.size()),
                   {std::to_string(index.files.size()), one_line(utf8_of(folder))})
           << "\n";
  }
  return differences.empty() ? kExitOk : kExitFailed;
}

}  // namespace tolvaren::cli

namespace tolvaren::cli {

namespace {

bool is_gone(const std::filesystem::path& folder, const std::string& recorded) {
  std::error_code error;
  const std::filesystem::file_status status = symlink_status(folder / path_from_utf8(recorded), error);
  return status.type() == std::filesystem::file_type::not_found && error == std::errc::no_such_file_or_directory;
}

std::string set_aside_words(SetAsideFailure failure) {
  switch (failure) {
    case SetAsideFailure::none: return "";
    case SetAsideFailure::not_plain_file: return _("not a plain file, or in a folder that is a link");
    case SetAsideFailure::missing: return _("not there");
    case SetAsideFailure::system: return _("the file could not be renamed");
  }
  return "";
}

// Downloads the file of `row` again under its recorded name and records it; the failure's words,
// empty when it was saved there.
std::string download_again(const Session& session, const std::filesystem::path& folder, const SavedFile& row,
                           Io& io) {
  if (row.link.empty()) return _("the index records no link for it");
  const LinkResolution resolution = resolve_link(session, row.link);
  if (!resolution.ok()) return resolution.failure_words();
  DownloadJob job(resolution.address, session.download);
  const ProbeResult probe = job.probe();
  if (!probe.error.ok()) return download_failure_words(probe.error);
  const std::filesystem::path target = folder / path_from_utf8(row.file_name);
  const DownloadResult result = job.download(target, /*replace_existing=*/false, probe.size, {});
  if (!result.error.ok()) return download_failure_words(result.error);
  SavedFile origin = row;
  origin.address = resolution.address;
  const IndexWriteResult recorded = record_download(folder, result.saved_as, origin, result.sha256, result.bytes);
  io.out << utf8_of(result.saved_as) << "\n";
  if (!recorded.ok()) {
    return fill(_("saved as %1 but not recorded in the index"), {utf8_of(result.saved_as)});
  }
  if (result.saved_as != target) {
    return fill(_("saved as %1, not under its recorded name"), {utf8_of(result.saved_as)});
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
  std::vector<std::string> dropped;
  const IndexWriteResult result = change_folder_index(folder, [&](std::vector<SavedFile>& rows) {
    dropped.clear();
    std::vector<SavedFile> kept;
    for (SavedFile& row : rows) {
      if (!is_gone(folder, row.file_name)) {
        kept.push_back(std::move(row));
      } else if (std::find(dropped.begin(), dropped.end(), row.file_name) == dropped.end()) {
        dropped.push_back(row.file_name);
      }
    }
    rows = std::move(kept);
    return !dropped.empty();
  });
  if (!result.ok() && !(result.failure == IndexWriteFailure::system && result.system_error == ENOENT)) {
    io.err << "tolvaren-cli: " << fill(_("the index of %1 could not be changed"), {one_line(utf8_of(folder))})
           << "\n";
    return kExitFailed;
  }
  for (const std::string& name : dropped) io.out << fill(_("dropped: %1"), {one_line(name)}) << "\n";
  if (const auto failure = output_failure(io)) return *failure;
  io.err << "tolvaren-cli: "
         << fill(_n("%1 file no longer in the folder dropped from its index",
                    "%1 files no longer in the folder dropped from its index", dropped.size()),
                 {std::to_string(dropped.size())})
         << "\n";
  return kExitOk;
}

int run_repair(const Session& session, const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << fill(_("%1: not a folder"), {one_line(utf8_of(folder))}) << "\n";
    return kExitUsage;
  }
  const FolderIndex index = read_folder_index(folder);
  const std::vector<bool> latest = latest_row_flags(index);
  bool failed = false;
  for (const FolderDifference& difference : verify_folder(folder)) {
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
    if (changed) {
      const SetAside kept = keep_changed_copy(folder, row->file_name);
      if (!kept.ok()) {
        io.err << fill(_("not repaired: %1: %2"), {one_line(row->file_name), set_aside_words(kept.failure)})
               << "\n";
        failed = true;
        continue;
      }
      io.err << fill(_("kept the changed copy: %1"), {one_line(kept.recorded_name)}) << "\n";
    }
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
