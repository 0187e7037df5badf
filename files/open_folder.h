// A folder held open for moving files within it and into its subfolders, no link followed. On
// POSIX it is a descriptor and every call is relative to it (the *at calls), so that a link put
// in place of the folder meanwhile is never followed; on Windows it is the folder's path, each
// entry checked for a reparse point before use. Names are UTF-8.
#pragma once

#include <filesystem>
#include <string>

#include "files/plain_file.h"

namespace tolvaren {

class OpenFolder {
 public:
  // Opens the folder `path`; ELOOP or ENOTDIR (error()) when it is a link or no folder.
  static OpenFolder open(const std::filesystem::path& path);

  // Opens the subfolder `name`, first creating it when `create` and it is not there.
  OpenFolder subfolder(const std::string& name, bool create) const;

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }  // errno of the failed open

  // 0 when the entry `name` is there (`regular` tells whether it is a regular file, a link being
  // none), or errno (ENOENT when there is no such entry).
  int entry(const std::string& name, bool& regular) const;

  // Renames the entry `from` to `to` in `target`, never over an existing entry; 0 or errno
  // (EEXIST when `to` is taken).
  int move_no_replace(const std::string& from, const OpenFolder& target, const std::string& to) const;

  // Makes the folder's changed names reach the disk.
  void sync() const;

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
  int error_ = 0;
};

}  // namespace tolvaren
