// The folder's path, its entries' attributes read without following a reparse point, and
// MoveFileExW without MOVEFILE_REPLACE_EXISTING, which fails when the new name is taken.
#include <windows.h>

#include <cerrno>

#include "files/file_system.h"
#include "files/open_folder.h"
#include "files/windows_error.h"

namespace tolvaren {

namespace {

int last_errno() { return errno_of_windows_error(::GetLastError()); }

// 0 when `path` is a folder that is no reparse point, else errno.
int folder_error(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_errno();
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

}  // namespace

OpenFolder OpenFolder::open(const std::filesystem::path& path) {
  OpenFolder folder;
  folder.path_ = path;
  folder.error_ = folder_error(path);
  return folder;
}

OpenFolder OpenFolder::subfolder(const std::string& name, bool create) const {
  OpenFolder folder;
  folder.path_ = path_ / path_from_utf8(name);
  if (create && !::CreateDirectoryW(folder.path_.c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    folder.error_ = last_errno();
    return folder;
  }
  folder.error_ = folder_error(folder.path_);
  return folder;
}

int OpenFolder::entry(const std::string& name, bool& regular) const {
  const DWORD attributes = ::GetFileAttributesW((path_ / path_from_utf8(name)).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_errno();
  regular = (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
  return 0;
}

int OpenFolder::move_no_replace(const std::string& from, const OpenFolder& target, const std::string& to) const {
  return ::MoveFileExW((path_ / path_from_utf8(from)).c_str(), (target.path_ / path_from_utf8(to)).c_str(),
                       MOVEFILE_WRITE_THROUGH)
             ? 0
             : last_errno();
}

void OpenFolder::sync() const {}

}  // namespace tolvaren
