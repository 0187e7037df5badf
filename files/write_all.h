// Writing a whole buffer to a descriptor: write(2) may stop short or be interrupted by a signal.
#pragma once

#include <string_view>

namespace tolvaren {

// Writes every byte of `data` to `fd`, again after a short write or EINTR. False on the first
// other failure, with errno telling it.
bool write_all(int fd, std::string_view data);

}  // namespace tolvaren
