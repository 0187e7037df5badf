// The runtime's tm has no tm_gmtoff: the local wall clock, read back as if it were UTC
// (_mkgmtime), less the moment itself.
#include "download/local_time_offset.h"

namespace tolvaren {

std::optional<std::chrono::seconds> local_time_offset(std::time_t moment) {
  std::tm local{};
  if (::localtime_s(&local, &moment) != 0) return std::nullopt;
  const std::time_t wall_clock = ::_mkgmtime(&local);
  if (wall_clock == -1) return std::nullopt;
  return std::chrono::seconds(wall_clock - moment);
}

}  // namespace tolvaren
