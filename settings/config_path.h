// Where the program's settings file lives, from the environment.
#pragma once

#include <filesystem>
#include <functional>

namespace tolvaren {

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The process's environment.
EnvironmentLookup process_environment();

// $XDG_CONFIG_HOME/tolvaren/tolvaren.conf, with ~/.config for an unset, empty or relative
// XDG_CONFIG_HOME; empty when neither that nor HOME is usable.
std::filesystem::path config_file_path(const EnvironmentLookup& env);

}  // namespace tolvaren
