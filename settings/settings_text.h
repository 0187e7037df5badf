// The text of the settings file: "key=value" lines, blanks around key and value ignored, lines
// starting with '#' or ';' (after blanks) and lines without '=' kept but not read. The one
// parser of the file: the site choice and the window's settings both read through it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

// The value of the last "key=" line of a settings text; nullopt when there is none.
std::optional<std::string> setting_in_text(std::string_view text, std::string_view key);

// The values of every "key=" line, in order (a key that may be given more than once).
std::vector<std::string> settings_in_text(std::string_view text, std::string_view key);

// `text` with each key of `values` set: its last line replaced, its other lines dropped, or a
// line appended when it had none. Other lines stay as they are.
std::string with_settings(std::string_view text, const std::map<std::string, std::string>& values);

}  // namespace tolvaren
