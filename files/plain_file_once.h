// One try of open_plain_file, the platform's half (plain_file_posix.cpp, plain_file_win32.cpp);
// plain_file.cpp tries again while the file goes away under it.
#pragma once

#include <filesystem>

#include "files/plain_file.h"

namespace tolvaren {

// open_plain_file's work, once. With O_CREAT, `vanished` (and no descriptor) when the file it
// found went away before it was opened, or was removed between the open and the look at it.
PlainFile open_plain_file_once(const std::filesystem::path& path, int flags, mode_t mode, bool& vanished);

}  // namespace tolvaren
