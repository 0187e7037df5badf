/*
 * Holds the program's site definition behind one mutex, and chooses, publishes and updates it.
 * choose_program_definition reads the definition file of each layer and hands them to
 * choose_definition. set_program_definition publishes a result together with the flag path that
 * chose it. program_definition hands out a shared pointer, so a caller keeps its definition even
 * after a newer one is set, and the built-in definition is created on first use.
 * update_program_definition fetches and installs an update, then chooses again with the stored
 * flag.
 */
#include "app/program_definition.h"

#include <mutex>
#include <utility>

#include "files/file_system.h"
#include "settings/definition_places.h"

namespace tolvaren {

namespace {

std::mutex g_definition_mutex;
std::shared_ptr<const SiteDefinition> g_definition;
// Kept so that an update chooses again with the same flag file as at start-up.
std::optional<std::filesystem::path> g_flag;

// DefinitionPlace's layers in site/'s terms (the same order).
constexpr DefinitionLayerKind kLayerKinds[] = {DefinitionLayerKind::update, DefinitionLayerKind::user_file,
                                               DefinitionLayerKind::flag};

}  // namespace

DefinitionChoice choose_program_definition(const std::optional<std::filesystem::path>& flag,
                                           const EnvironmentLookup& env, std::string_view version) {
  std::vector<DefinitionSource> sources;
  for (DefinitionFileRead& read : read_definition_files(flag, env)) {
    // The layer kind is taken by indexing kLayerKinds with the place's integer value.
    sources.push_back({kLayerKinds[static_cast<int>(read.place)], utf8_of(read.path), std::move(read.read.text),
                       describe_settings_failure(read.read)});
  }
  return choose_definition(sources, version);
}

void set_program_definition(SiteDefinition definition, std::optional<std::filesystem::path> flag) {
  // Built before locking, so the mutex is held only while the pointers are swapped.
  auto shared = std::make_shared<const SiteDefinition>(std::move(definition));
  const std::lock_guard lock(g_definition_mutex);
  g_definition = std::move(shared);
  g_flag = std::move(flag);
}

std::shared_ptr<const SiteDefinition> program_definition() {
  const std::lock_guard lock(g_definition_mutex);
  // A definition that was never set becomes the built-in one on the first read.
  if (!g_definition) g_definition = std::make_shared<const SiteDefinition>(builtin_site_definition());
  return g_definition;
}

bool definition_updates_configured(const EnvironmentLookup& env) {
  return read_update_settings(env).url.has_value();
}

ProgramUpdate update_program_definition(const EnvironmentLookup& env, const PageFetchLimits& limits,
                                        const std::atomic<bool>* cancel, std::string_view version) {
  ProgramUpdate result;
  const DefinitionUpdateSettings settings = read_update_settings(env);
  if (!settings.error.empty()) {
    result.failure = ProgramUpdateFailure::settings_unreadable;
    result.detail = settings.error;
    return result;
  }
  if (!settings.url) {
    result.failure = ProgramUpdateFailure::no_url;
    return result;
  }
  // The built-in key always comes first, followed by the configured keys.
  std::vector<std::string> keys = {kBuiltinDefinitionKey};
  keys.insert(keys.end(), settings.keys.begin(), settings.keys.end());
  const std::filesystem::path target = installed_definition_path(env);
  const SettingsRead installed = read_definition_file(target);
  // The installed serial is offered only when the installed file exists and was read without
  // error; otherwise nullopt is passed.
  result.update = fetch_update(*settings.url, limits, cancel, keys,
                               installed_serial(installed.exists && installed.ok()
                                                    ? std::optional<std::string>(installed.text)
                                                    : std::nullopt),
                               version);
  if (!result.update.ok()) {
    result.failure = ProgramUpdateFailure::refused;
    return result;
  }
  if (const int error = install_definition(target, result.update.text); error != 0) {
    result.failure = ProgramUpdateFailure::not_installed;
    // install_definition's nonzero error number becomes the detail text.
    result.detail = std::to_string(error);
    return result;
  }
  std::optional<std::filesystem::path> flag;
  {
    const std::lock_guard lock(g_definition_mutex);
    // Copied under the lock and released before choosing, because set_program_definition takes the
    // same non-recursive mutex.
    flag = g_flag;
  }
  const DefinitionChoice choice = choose_program_definition(flag, env, version);
  // If this choice fails, the current definition stays in force, yet the result still reports the
  // update as installed.
  if (choice.ok()) set_program_definition(choice.definition, flag);
  return result;
}

}  // namespace tolvaren
