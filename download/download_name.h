// The name a downloaded hit is saved under: its title with the server's extension (tolvaren-cli
// get, the batch download and the download dialog after a resolved row).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvaren {

// With a title: the title made safe as a file name (sanitize_file_name: unsafe characters
// replaced, cut at a character boundary) with the extension of `server_name` (the name the
// download dialog would suggest), unless the title already ends in it. Without a title, or with
// one of nothing but spaces, dots, "~" and invisible characters: `server_name`.
std::string download_file_name(const std::optional<std::string>& title, std::string_view server_name);

}  // namespace tolvaren
