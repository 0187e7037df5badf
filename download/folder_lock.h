// The lock of a folder of saved files. Whoever reads the folder's index takes it shared; whoever
// adds to the index, rewrites it or moves a recorded file takes it exclusive, for the whole of a
// check and the change that follows it. The index file itself is never locked, so that it can be
// replaced while nobody holds it open, on Windows too.
#pragma once

#include <filesystem>

#include "files/file_system.h"
#include "files/plain_file.h"

namespace tolvaren {

class FolderLock {
 public:
  // Waits for the lock of `folder`; ok() is false when it could not be taken (error()).
  static FolderLock take(const std::filesystem::path& folder, LockKind kind = LockKind::exclusive);

  bool ok() const { return static_cast<bool>(fd_); }
  int error() const { return error_; }  // errno, when not ok()
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  UniqueFd fd_;
  int error_ = 0;
};

}  // namespace tolvaren
