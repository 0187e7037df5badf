// The window's site definition: chosen once at start-up from the layers (built in, an installed
// update, site.toml, --definition) and replaced only by an update the user asks for. Every
// worker takes it when it starts (program_definition) and keeps that copy for its whole run.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "settings/config_path.h"
#include "site/definition_layers.h"
#include "site/definition_update.h"
#include "site/page_fetch.h"

namespace tolvaren {

// The layers for this program (of `version`) over the built-in definition; `flag` is the
// --definition file.
DefinitionChoice choose_program_definition(const std::optional<std::filesystem::path>& flag,
                                           const EnvironmentLookup& env, std::string_view version);

// Sets the definition in force and the --definition file it was chosen with.
void set_program_definition(SiteDefinition definition,
                            std::optional<std::filesystem::path> flag = std::nullopt);
// The definition in force; the built-in one until one is set. Thread-safe.
std::shared_ptr<const SiteDefinition> program_definition();

// Why an update asked for by the user did not happen, besides the update's own refusal.
enum class ProgramUpdateFailure { none, no_url, settings_unreadable, not_installed, refused };

struct ProgramUpdate {
  ProgramUpdateFailure failure = ProgramUpdateFailure::none;
  DefinitionUpdate update;  // the fetched update's judgement (refused)
  std::string detail;       // the settings file's or the install's error
};

// Fetches the signed definition at definition_url=, installs it when it is taken, and chooses
// the program's definition again. Any thread.
ProgramUpdate update_program_definition(const EnvironmentLookup& env, const PageFetchLimits& limits,
                                        const std::atomic<bool>* cancel, std::string_view version);

// True when the settings file has a definition_url= line.
bool definition_updates_configured(const EnvironmentLookup& env);

}  // namespace tolvaren
