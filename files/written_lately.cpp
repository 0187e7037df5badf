/*
 * Compares the last write time of a path that is not a link with the file clock's now. The result
 * is true only when the difference lies strictly between -within and within; any error gives
 * false.
 */
#include "files/written_lately.h"

namespace tolvaren {

bool written_lately(const std::filesystem::path& path, std::chrono::seconds within) {
  std::error_code error;
  if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::symlink) return false;
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  const auto age = std::filesystem::file_time_type::clock::now() - written;
  return age < within && age > -within;
}

}  // namespace tolvaren
