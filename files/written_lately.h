// Whether a file changed in the last moments: a sign that another download (in this program or
// another run of it) is at work on it right now.
#pragma once

#include <chrono>
#include <filesystem>

namespace tolvaren {

// True when `path` exists (and is no link) and its last change is less than
// `within` ago; a time in the future up to `within` counts too (clocks of a network share).
bool written_lately(const std::filesystem::path& path, std::chrono::seconds within);

}  // namespace tolvaren
