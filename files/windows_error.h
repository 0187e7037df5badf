// Windows' error codes (GetLastError) as the errno values the program compares
// and names, so that a failure reads the same on every platform.
#pragma once

#include <cstdint>

namespace tolvaren {

int errno_of_windows_error(uint32_t error);

}  // namespace tolvaren
