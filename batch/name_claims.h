// The file names a batch has given out, so that two of its downloads never share a file: a name
// is free when nothing in the folder has it (also a dangling link) and no running download of
// the batch holds it, letter case aside (file_name_case_key: one file on Windows). Thread-safe.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

namespace tolvaren {

class NameClaims {
 public:
  explicit NameClaims(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // `name` (fitted to the folder's path length, fit_file_name_to_folder), or the first free
  // "stem (n).ext" beside it; held until released.
  std::string claim(const std::string& name);
  // Gives a name back after a failed download, so that a retry takes it again and resumes the
  // .part it left.
  void release(const std::string& name);
  // Whether a download of this batch holds (or saved under) `name`.
  bool holds(const std::string& name);

 private:
  std::mutex mutex_;
  const std::filesystem::path folder_;
  std::set<std::string> claimed_;
  std::set<std::string> claimed_keys_;  // file_name_case_key of each claimed name
};

}  // namespace tolvaren
