// Moves within folders held open (files/open_folder.h), so that neither a link at the
// subfolder's name nor a file that appears meanwhile is followed or overwritten.
#include "collection/replaced_files.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "download/file_name.h"
#include "files/open_folder.h"

namespace tolvaren {

namespace {

constexpr int kRenameAttempts = 16;

SetAside failure_of(int error) {
  if (error == ENOENT) return {SetAsideFailure::missing, 0, {}};
  if (error == ELOOP || error == ENOTDIR) return {SetAsideFailure::not_plain_file, 0, {}};
  return {SetAsideFailure::system, error, {}};
}

// Moves the regular file `name` of the folder `from` to `wanted` (or its first free numbered
// name) in the folder `to`; the name taken, or the failure.
SetAside move_file(const OpenFolder& from, const std::string& name, const OpenFolder& to,
                   const std::string& wanted) {
  bool regular = false;
  if (const int error = from.entry(name, regular); error != 0) return failure_of(error);
  if (!regular) return {SetAsideFailure::not_plain_file, 0, {}};
  for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
    const std::string target = free_file_name(wanted, [&](const std::string& candidate) {
      bool ignored = false;
      return to.entry(candidate, ignored) != ENOENT;
    });
    const int error = from.move_no_replace(name, to, target);
    if (error == 0) {
      to.sync();
      if (&from != &to) from.sync();
      return {SetAsideFailure::none, 0, target};
    }
    if (error != EEXIST) return failure_of(error);
  }
  return {SetAsideFailure::system, EEXIST, {}};
}

}  // namespace

SetAside move_to_replaced(const std::filesystem::path& folder, std::string_view file_name) {
  const OpenFolder top = OpenFolder::open(folder);
  if (!top.ok()) return failure_of(top.error());
  const std::string subfolder(kReplacedFolderName);
  const OpenFolder replaced = top.subfolder(subfolder, /*create=*/true);
  if (!replaced.ok()) return failure_of(replaced.error());
  const std::string name(file_name);
  SetAside moved = move_file(top, name, replaced, name);
  if (moved.ok()) moved.recorded_name = subfolder + "/" + moved.recorded_name;
  return moved;
}

std::string replaced_name(const std::filesystem::path& folder, std::string_view recorded) {
  const std::string subfolder(kReplacedFolderName);
  const OpenFolder replaced = OpenFolder::open(folder).subfolder(subfolder, /*create=*/false);
  const std::string free = free_file_name(bare_file_name(recorded), [&](const std::string& candidate) {
    bool ignored = false;
    return replaced.ok() && replaced.entry(candidate, ignored) != ENOENT;
  });
  return subfolder + "/" + free;
}

std::string changed_copy_recorded_name(const std::filesystem::path& folder, std::string_view recorded) {
  const std::string_view bare = bare_file_name(recorded);
  const std::string prefix(recorded.substr(0, recorded.size() - bare.size()));
  const OpenFolder top = OpenFolder::open(folder);
  const OpenFolder at = prefix.empty() ? OpenFolder::open(folder)
                                       : top.subfolder(std::string(kReplacedFolderName), /*create=*/false);
  return prefix + free_file_name(changed_copy_name(bare), [&](const std::string& candidate) {
           bool ignored = false;
           return at.ok() && at.entry(candidate, ignored) != ENOENT;
         });
}

std::vector<ReplacedFile> replace_old_editions(const FolderLock& lock, const std::vector<SavedFile>& rows,
                                               const std::string& replaced_by) {
  std::vector<ReplacedFile> replaced;
  for (const SavedFile& row : rows) {
    ReplacedFile file{row.file_name, replaced_name(lock.folder(), row.file_name), {}};
    file.outcome = move_recorded_file(lock, {row.file_name, file.new_name, replaced_by, false});
    replaced.push_back(std::move(file));
  }
  return replaced;
}

std::string changed_copy_name(std::string_view name) {
  const auto [stem, extension] = split_extension(name);
  return stem + " (已修改)" + extension;
}

SetAside keep_changed_copy(const std::filesystem::path& folder, std::string_view file_name) {
  const OpenFolder top = OpenFolder::open(folder);
  if (!top.ok()) return failure_of(top.error());
  const std::string bare(bare_file_name(file_name));
  const bool in_subfolder = bare.size() != file_name.size();
  const OpenFolder sub = in_subfolder ? top.subfolder(std::string(kReplacedFolderName), /*create=*/false)
                                      : OpenFolder{};
  if (in_subfolder && !sub.ok()) return failure_of(sub.error());
  const OpenFolder& at = in_subfolder ? sub : top;
  SetAside kept = move_file(at, bare, at, changed_copy_name(bare));
  if (kept.ok() && in_subfolder) kept.recorded_name = std::string(kReplacedFolderName) + "/" + kept.recorded_name;
  return kept;
}

IndexWriteResult record_set_aside(const std::filesystem::path& folder, const std::string& old_name,
                                  const std::string& new_name, const std::string& replaced_by) {
  return move_rows(FolderLock::take(folder), {old_name, new_name, replaced_by, false});
}

}  // namespace tolvaren
