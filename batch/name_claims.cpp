#include "batch/name_claims.h"

#include "download/file_name.h"
#include "files/file_system.h"

namespace tolvaren {

std::string NameClaims::claim(const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  const std::string free = free_file_name(fit_file_name_to_folder(folder_, name), [&](const std::string& candidate) {
    std::error_code error;
    const bool exists = std::filesystem::symlink_status(folder_ / path_from_utf8(candidate), error).type() !=
                        std::filesystem::file_type::not_found;
    return exists || claimed_.count(candidate) != 0;
  });
  claimed_.insert(free);
  return free;
}

void NameClaims::release(const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  claimed_.erase(name);
}

bool NameClaims::holds(const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  return claimed_.count(name) != 0;
}

}  // namespace tolvaren
