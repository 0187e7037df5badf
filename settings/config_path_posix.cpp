/*
 * Resolves the POSIX settings file and data folder from the XDG variables, falling back to HOME.
 * It also gives the fixed help strings and uses the current folder as the download default.
 */
#include "settings/config_path.h"

#include <cstdlib>

namespace tolvaren {

EnvironmentLookup process_environment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

std::filesystem::path config_file_path(const EnvironmentLookup& env) {
  const char* xdg = env("XDG_CONFIG_HOME");
  std::filesystem::path folder;
  // Only a value starting with '/' counts, so an empty or relative XDG_CONFIG_HOME falls through
  // to HOME, which must itself be absolute; e.g. HOME=/home/u gives
  // /home/u/.config/tolvaren/tolvaren.conf.
  if (xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else {
    const char* home = env("HOME");
    if (home == nullptr || home[0] != '/') return {};
    folder = std::filesystem::path(home) / ".config";
  }
  return folder / "tolvaren" / "tolvaren.conf";
}

std::filesystem::path data_folder_path(const EnvironmentLookup& env) {
  const char* xdg = env("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "tolvaren";
  const char* home = env("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::filesystem::path(home) / ".local" / "share" / "tolvaren";
}

}  // namespace tolvaren

namespace tolvaren {

std::string config_file_place() { return "$XDG_CONFIG_HOME/tolvaren/tolvaren.conf"; }

std::string config_file_default_place() { return "~/.config/tolvaren/tolvaren.conf"; }

std::string default_download_folder() { return "."; }

}  // namespace tolvaren
