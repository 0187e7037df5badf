// Where the site definition's layers live: the user's own site.toml beside the settings file,
// and the installed update, definition.toml in the data folder; reading them and installing an
// update. What a definition says is site/'s business; these are files.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>
#include <string_view>

#include "settings/config_path.h"
#include "settings/settings_file.h"

namespace tolvaren {

// site.toml beside the settings file; empty when the settings folder is unknown.
std::filesystem::path user_definition_path(const EnvironmentLookup& env);
// definition.toml in the data folder; empty when that folder is unknown.
std::filesystem::path installed_definition_path(const EnvironmentLookup& env);

// Reads a definition file as the settings file is read (read_settings_file: a missing file is
// no failure, a byte-order mark is dropped, at most kMaxSettingsBytes).
SettingsRead read_definition_file(const std::filesystem::path& path);

// The layers a definition may come from, lowest first.
enum class DefinitionPlace { installed_update, user_file, flag_file };

struct DefinitionFileRead {
  DefinitionPlace place = DefinitionPlace::flag_file;
  std::filesystem::path path;
  SettingsRead read;
};

// The layers' files in layer order: the installed update and site.toml when they exist, then
// the file of --definition when one is given (a missing one is a failed read).
std::vector<DefinitionFileRead> read_definition_files(
    const std::optional<std::filesystem::path>& flag_file, const EnvironmentLookup& env);

// The settings file's definition_url= (the last one; unset when empty) and every
// definition_key= line: where updates come from and the keys they may be signed by.
struct DefinitionUpdateSettings {
  std::optional<std::string> url;
  std::vector<std::string> keys;
  std::string error;  // the settings file cannot be read: why
};
DefinitionUpdateSettings read_update_settings(const EnvironmentLookup& env);

// Makes `content` the installed definition at `path` at once (the folder created when missing):
// 0, or the errno of the failed step, and then the file is unchanged.
int install_definition(const std::filesystem::path& path, std::string_view content);

}  // namespace tolvaren
