/*
 * Hands out file names to a batch's downloads under one mutex: claim fits a name to the folder and
 * takes the first candidate that no folder entry has and no held name matches by case key; release
 * drops both records.
 */
#include "batch/name_claims.h"

#include "download/file_name.h"
#include "files/file_system.h"

namespace tolvaren {

std::string NameClaims::claim(const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  const std::string free = free_file_name(fit_file_name_to_folder(folder_, name), [&](const std::string& candidate) {
    return is_taken_name(folder_ / path_from_utf8(candidate)) || claimed_keys_.count(file_name_case_key(candidate)) != 0;
  });
  claimed_.insert(free);
  claimed_keys_.insert(file_name_case_key(free));
  return free;
}

void NameClaims::release(const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The case key is dropped only when this exact name was held, so releasing a name never claimed
  // leaves another claim's key in place.
  if (claimed_.erase(name) != 0) claimed_keys_.erase(file_name_case_key(name));
}

bool NameClaims::holds(const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Compares the exact name, not its case key.
  return claimed_.count(name) != 0;
}

}  // namespace tolvaren
