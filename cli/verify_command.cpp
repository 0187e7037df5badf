// tolvaren-cli verify: a folder checked against its index, one line per difference on standard
// output; nothing there and exit 0 when every recorded file is as it was saved; exit 1 for a
// folder without an index. --prune drops the rows of files that are gone; --repair downloads
// missing and changed files again, keeping a changed copy under a name that says so.

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "cli/commands.h"
#include "files/file_system.h"
#include "cli/output.h"
#include "collection/replaced_files.h"
#include "download/download_error.h"
#include "download/download_job.h"
#include "download/folder_index.h"

namespace tolvaren::cli {

namespace {

const char* difference_words(FolderDifferenceKind kind) {
  switch (kind) {
    case FolderDifferenceKind::index_problem: return "index";
    case FolderDifferenceKind::missing: return "missing";
    case FolderDifferenceKind::not_plain_file: return "not a plain file";
    case FolderDifferenceKind::size_changed: return "size changed";
    case FolderDifferenceKind::content_changed: return "content changed";
    case FolderDifferenceKind::unreadable: return "unreadable";
  }
  return "different";
}

}  // namespace

int run_verify(const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << one_line(utf8_of(folder)) << ": not a folder\n";
    return kExitUsage;
  }
  // No index: nothing was recorded there to match, which is not a folder that matches.
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder / kFolderIndexName, error))) {
    io.err << "tolvaren-cli: " << one_line(utf8_of(folder)) << " has no index ("
           << kFolderIndexName << ")\n";
    return kExitFailed;
  }
  const std::vector<FolderDifference> differences = verify_folder(folder);
  for (const FolderDifference& d : differences) {
    io.out << difference_words(d.kind) << ": ";
    if (!d.file_name.empty()) io.out << one_line(d.file_name);
    if (!d.file_name.empty() && !d.detail.empty()) io.out << " (" << one_line(d.detail) << ")";
    if (d.file_name.empty()) io.out << one_line(d.detail);
    io.out << '\n';
  }
  if (const auto failure = output_failure(io)) return *failure;
  if (differences.empty()) {
    const FolderIndex index = read_folder_index(folder);
    io.err << "tolvaren-cli: " << index.files.size() << " recorded file(s) match the index of "
           << one_line(utf8_of(folder)) << "\n";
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

const char* set_aside_words(SetAsideFailure failure) {
  switch (failure) {
    case SetAsideFailure::none: return "";
    case SetAsideFailure::not_plain_file: return "not a plain file, or in a folder that is a link";
    case SetAsideFailure::missing: return "not there";
    case SetAsideFailure::system: return "the file could not be renamed";
  }
  return "";
}

// Downloads the file of `row` again under its recorded name and records it; the failure's words,
// empty when it was saved there.
std::string download_again(const Session& session, const std::filesystem::path& folder, const SavedFile& row,
                           Io& io) {
  if (row.link.empty()) return "the index records no link for it";
  const LinkResolution resolution = resolve_link(session, row.link);
  if (!resolution.ok()) return resolution.reason + " (" + resolution.error + ")";
  DownloadJob job(resolution.address, session.download);
  const ProbeResult probe = job.probe();
  if (!probe.error.ok()) return describe_download_error(probe.error);
  const std::filesystem::path target = folder / row.file_name;
  const DownloadResult result = job.download(target, /*replace_existing=*/false, probe.size, {});
  if (!result.error.ok()) return describe_download_error(result.error);
  SavedFile origin = row;
  origin.address = resolution.address;
  const IndexWriteResult recorded = record_download(folder, result.saved_as, origin, result.sha256, result.bytes);
  io.out << utf8_of(result.saved_as) << "\n";
  if (!recorded.ok()) return "saved as " + utf8_of(result.saved_as) + " but not recorded in the index";
  if (result.saved_as != target) return "saved as " + utf8_of(result.saved_as) + ", not under its recorded name";
  return "";
}

}  // namespace

int run_prune(const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << one_line(utf8_of(folder)) << ": not a folder\n";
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
    io.err << "tolvaren-cli: the index of " << one_line(utf8_of(folder)) << " could not be changed\n";
    return kExitFailed;
  }
  for (const std::string& name : dropped) io.out << "dropped: " << one_line(name) << "\n";
  if (const auto failure = output_failure(io)) return *failure;
  io.err << "tolvaren-cli: " << dropped.size() << " file(s) no longer in the folder dropped from its index\n";
  return kExitOk;
}

int run_repair(const Session& session, const std::filesystem::path& folder, Io& io) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    io.err << "tolvaren-cli: " << one_line(utf8_of(folder)) << ": not a folder\n";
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
      io.err << "not repaired: " << difference_words(difference.kind) << ": "
             << one_line(difference.file_name.empty() ? difference.detail : difference.file_name) << "\n";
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
        io.err << "not repaired: " << one_line(row->file_name) << ": " << set_aside_words(kept.failure) << "\n";
        failed = true;
        continue;
      }
      io.err << "kept the changed copy: " << one_line(kept.recorded_name) << "\n";
    }
    const std::string failure = download_again(session, folder, *row, io);
    if (!failure.empty()) {
      io.err << "not repaired: " << one_line(row->file_name) << ": " << one_line(failure) << "\n";
      failed = true;
    }
  }
  if (const auto failure = output_failure(io)) return *failure;
  return failed ? kExitFailed : kExitOk;
}

}  // namespace tolvaren::cli
