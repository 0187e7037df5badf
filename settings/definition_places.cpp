/*
 * Derives the two definition file paths from the settings and data folders and reads the layers in
 * the order installed update, user file, flag file. It also reads the update settings from the
 * settings file and installs an update. Each path function returns the empty path when its base
 * folder is unknown, and read_definition_files then skips that layer.
 */
#include "settings/definition_places.h"

#include <cerrno>
#include <system_error>

#include "files/atomic_replace.h"
#include "settings/settings_text.h"

namespace tolvaren {

std::filesystem::path user_definition_path(const EnvironmentLookup& env) {
  const std::filesystem::path settings = config_file_path(env);
  return settings.empty() ? settings : settings.parent_path() / "site.toml";
}

std::filesystem::path installed_definition_path(const EnvironmentLookup& env) {
  const std::filesystem::path folder = data_folder_path(env);
  return folder.empty() ? folder : folder / "definition.toml";
}

SettingsRead read_definition_file(const std::filesystem::path& path) {
  return read_settings_file(path);
}

std::vector<DefinitionFileRead> read_definition_files(
    const std::optional<std::filesystem::path>& flag_file, const EnvironmentLookup& env) {
  std::vector<DefinitionFileRead> files;
  for (const auto& [place, path] :
       {std::pair{DefinitionPlace::installed_update, installed_definition_path(env)},
        std::pair{DefinitionPlace::user_file, user_definition_path(env)}}) {
    if (path.empty()) continue;
    SettingsRead read = read_definition_file(path);
    // A missing layer file is dropped, but a failed read is kept so the caller sees its error;
    // only existing files or failures reach the list.
    if (read.exists || !read.ok()) files.push_back({place, path, std::move(read)});
  }
  if (flag_file) {
    SettingsRead read = read_definition_file(*flag_file);
    // An explicit --definition file must exist, so a missing one is turned into an unreadable
    // failure with ENOENT instead of being skipped like the other layers.
    if (read.ok() && !read.exists) {
      read.failure = SettingsReadFailure::unreadable;
      read.error = ENOENT;
    }
    files.push_back({DefinitionPlace::flag_file, *flag_file, std::move(read)});
  }
  return files;
}

DefinitionUpdateSettings read_update_settings(const EnvironmentLookup& env) {
  DefinitionUpdateSettings settings;
  const SettingsRead read = read_settings_file(config_file_path(env));
  if (!read.ok()) {
    settings.error = describe_settings_failure(read);
    return settings;
  }
  settings.url = setting_in_text(read.text, "definition_url");
  if (settings.url && settings.url->empty()) settings.url.reset();
  settings.keys = settings_in_text(read.text, "definition_key");
  return settings;
}

int install_definition(const std::filesystem::path& path, std::string_view content) {
  if (path.empty()) return ENOENT;
  std::error_code error;
  // create_directories reports no error when the folder already exists; any other failure returns
  // here before the file is touched.
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return error.value();
  return replace_file_atomically(path, content);
}

}  // namespace tolvaren
