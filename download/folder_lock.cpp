/*
 * Takes a folder's lock and keeps the folder and, on failure, the errno that explains it.
 */
#include "download/folder_lock.h"

#include <cerrno>

namespace tolvaren {

FolderLock FolderLock::take(const std::filesystem::path& folder, LockKind kind) {
  FolderLock lock;
  lock.folder_ = folder;
  // Cleared first so an errno left over from an earlier call is not reported as this lock's
  // failure.
  errno = 0;
  lock.fd_ = lock_folder(folder, kind);
  // EIO is used when the failed call left errno at zero, so error() is never 0 when ok() is false.
  if (!lock.fd_) lock.error_ = errno != 0 ? errno : EIO;
  return lock;
}

}  // namespace tolvaren
