// How far this machine's time zone is from UTC: the C runtime's answer, asked each platform's
// way (local_time_offset_posix.cpp, local_time_offset_win32.cpp).
#pragma once

#include <chrono>
#include <ctime>
#include <optional>

namespace tolvaren {

// The local time zone's offset from UTC at `moment` (summer time included); nullopt when the
// runtime cannot tell.
std::optional<std::chrono::seconds> local_time_offset(std::time_t moment);

}  // namespace tolvaren
