// File names for downloads: a safe name from whatever a server or an address offers, and a free
// name beside files that already exist. Plain byte strings in UTF-8; no Qt.
#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// The name used when nothing usable is offered.
inline constexpr std::string_view kFallbackFileName = "download";

// A name safe to create in a folder: path separators, control characters and leading dots and
// spaces removed; trailing dots and spaces removed; kFallbackFileName when nothing is left.
std::string sanitize_file_name(std::string_view name);

}  // namespace tolvaren
