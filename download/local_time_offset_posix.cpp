// localtime_r(3) and its tm_gmtoff.
#include "download/local_time_offset.h"

namespace tolvaren {

std::optional<std::chrono::seconds> local_time_offset(std::time_t moment) {
  std::tm local{};
  if (::localtime_r(&moment, &local) == nullptr) return std::nullopt;
  return std::chrono::seconds(local.tm_gmtoff);
}

}  // namespace tolvaren
