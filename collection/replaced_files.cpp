// renameat2(RENAME_NOREPLACE) between descriptors of the folders, so that neither a link at the
// subfolder's name nor a file that appears meanwhile is followed or overwritten; where the file
// system lacks RENAME_NOREPLACE, link(2) then unlink(2) does the same.
#include "collection/replaced_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "download/file_name.h"
#include "files/plain_file.h"

namespace tolvaren {

namespace {

constexpr int kRenameAttempts = 16;

UniqueFd open_folder(int at, const char* name) {
  return UniqueFd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

SetAside failure_of(int error) {
  if (error == ENOENT) return {SetAsideFailure::missing, 0, {}};
  if (error == ELOOP || error == ENOTDIR) return {SetAsideFailure::not_plain_file, 0, {}};
  return {SetAsideFailure::system, error, {}};
}

// Renames `from` in folder `from_fd` to `to` in folder `to_fd`, never over an existing entry;
// 0 or errno (EEXIST when `to` is taken).
int rename_no_replace(int from_fd, const std::string& from, int to_fd, const std::string& to) {
  if (::renameat2(from_fd, from.c_str(), to_fd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(from_fd, from.c_str(), to_fd, to.c_str(), 0) != 0) return errno;
  if (::unlinkat(from_fd, from.c_str(), 0) != 0) {
    const int error = errno;
    ::unlinkat(to_fd, to.c_str(), 0);
    return error;
  }
  return 0;
}

// Moves the regular file `name` of the folder `from_fd` to `wanted` (or its first free numbered
// name) in the folder `to_fd`; the name taken, or the failure.
SetAside move_file(int from_fd, const std::string& name, int to_fd, const std::string& wanted) {
  struct stat status {};
  if (::fstatat(from_fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return failure_of(errno);
  if (!S_ISREG(status.st_mode)) return {SetAsideFailure::not_plain_file, 0, {}};
  for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
    const std::string target = free_file_name(wanted, [&](const std::string& candidate) {
      struct stat taken {};
      return ::fstatat(to_fd, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
    });
    const int error = rename_no_replace(from_fd, name, to_fd, target);
    if (error == 0) {
      ::fsync(to_fd);
      if (from_fd != to_fd) ::fsync(from_fd);
      return {SetAsideFailure::none, 0, target};
    }
    if (error != EEXIST) return failure_of(error);
  }
  return {SetAsideFailure::system, EEXIST, {}};
}

}  // namespace

SetAside move_to_replaced(const std::filesystem::path& folder, std::string_view file_name) {
  const UniqueFd top = open_folder(AT_FDCWD, folder.c_str());
  if (!top) return failure_of(errno);
  const std::string subfolder(kReplacedFolderName);
  if (::mkdirat(top.get(), subfolder.c_str(), 0777) != 0 && errno != EEXIST) return failure_of(errno);
  const UniqueFd replaced = open_folder(top.get(), subfolder.c_str());
  if (!replaced) return failure_of(errno);
  const std::string name(file_name);
  SetAside moved = move_file(top.get(), name, replaced.get(), name);
  if (moved.ok()) moved.recorded_name = subfolder + "/" + moved.recorded_name;
  return moved;
}

std::vector<ReplacedFile> replace_old_editions(const std::filesystem::path& folder,
                                               const std::vector<SavedFile>& rows,
                                               const std::string& replaced_by) {
  std::vector<ReplacedFile> replaced;
  for (const SavedFile& row : rows) {
    ReplacedFile file{row.file_name, move_to_replaced(folder, row.file_name), false};
    file.recorded =
        file.moved.ok() && record_set_aside(folder, row.file_name, file.moved.recorded_name, replaced_by).ok();
    replaced.push_back(std::move(file));
  }
  return replaced;
}

std::string changed_copy_name(std::string_view name) {
  const auto [stem, extension] = split_extension(name);
  return stem + " (已修改)" + extension;
}

SetAside keep_changed_copy(const std::filesystem::path& folder, std::string_view file_name) {
  const UniqueFd top = open_folder(AT_FDCWD, folder.c_str());
  if (!top) return failure_of(errno);
  const std::string bare(bare_file_name(file_name));
  const bool in_subfolder = bare.size() != file_name.size();
  UniqueFd sub;
  if (in_subfolder) {
    sub = open_folder(top.get(), std::string(kReplacedFolderName).c_str());
    if (!sub) return failure_of(errno);
  }
  const int at = in_subfolder ? sub.get() : top.get();
  SetAside kept = move_file(at, bare, at, changed_copy_name(bare));
  if (kept.ok() && in_subfolder) kept.recorded_name = std::string(kReplacedFolderName) + "/" + kept.recorded_name;
  return kept;
}

IndexWriteResult record_set_aside(const std::filesystem::path& folder, const std::string& old_name,
                                  const std::string& new_name, const std::string& replaced_by) {
  return change_folder_index(folder, [&](std::vector<SavedFile>& rows) {
    // Every row of the old name follows the file (an earlier row of that name would otherwise
    // become its latest), and the latest goes last, so that no earlier row of the new name wins.
    std::optional<size_t> latest;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].file_name != old_name) continue;
      rows[i].file_name = new_name;
      if (!replaced_by.empty()) rows[i].replaced_by = replaced_by;
      latest = i;
    }
    if (!latest) return false;
    SavedFile moved = std::move(rows[*latest]);
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(*latest));
    rows.push_back(std::move(moved));
    return true;
  });
}

}  // namespace tolvaren
