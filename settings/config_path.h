// Where the program's settings file lives, from the environment, and the folder downloads go to
// by default. config_path_posix.cpp and config_path_win32.cpp say where on each platform.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tolvaren {

// Looks up an environment variable; nullptr when it is not set. Values are UTF-8.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The process's environment.
EnvironmentLookup process_environment();

// Linux: $XDG_CONFIG_HOME/tolvaren/tolvaren.conf, with ~/.config for an unset, empty or
// relative XDG_CONFIG_HOME; empty when neither that nor HOME is usable.
// Windows: %APPDATA%\tolvaren\tolvaren.conf; empty when APPDATA is not an absolute path.
std::filesystem::path config_file_path(const EnvironmentLookup& env);

// The program's data folder, where an installed site definition lives.
// Linux: $XDG_DATA_HOME/tolvaren, with ~/.local/share for an unset, empty or relative
// XDG_DATA_HOME; empty when neither that nor HOME is usable.
// Windows: %LOCALAPPDATA%\tolvaren; empty when LOCALAPPDATA is not an absolute path.
std::filesystem::path data_folder_path(const EnvironmentLookup& env);

// Where the settings file is, for a help text: "$XDG_CONFIG_HOME/tolvaren/tolvaren.conf" on
// Linux, "%APPDATA%\tolvaren\tolvaren.conf" on Windows.
std::string config_file_place();
// Where it is when that variable is unset, for a help text: "~/.config/tolvaren/tolvaren.conf"
// on Linux; empty on Windows, which always sets it.
std::string config_file_default_place();

// The folder a download goes to when none is given, as UTF-8: "." (the current folder) on
// Linux, the user's Downloads folder on Windows ("." when Windows cannot say).
std::string default_download_folder();

}  // namespace tolvaren
