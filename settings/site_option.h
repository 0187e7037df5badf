// The --site option that both programs (the window and tolvaren-cli) take at start: its help
// line, the help paragraph on where the site comes from, and the choice of the site with the
// one-line refusal. Each program parses its own command line and calls these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/message_language.h"
#include "settings/site_choice.h"

namespace tolvaren {

inline constexpr std::string_view kSiteOptionName = "--site";
// The exit code of a refused site (a usage error).
inline constexpr int kSiteRefusedExitCode = 2;

// The option's help line, in `language`.
std::string site_option_help(MessageLanguage language);

// The help paragraph in `language`: the order of the site's sources, ending with the built-in
// site.
std::string site_sources_help(MessageLanguage language);

struct ProgramSite {
  std::string host;     // the chosen site; empty when refused
  std::string refusal;  // "PROGRAM: ..." as one line with its line end; empty when chosen
  bool settings_unreadable = false;  // refused because the settings file cannot be read
  bool ok() const { return refusal.empty(); }
};

// The site for the program `program` from its --site value (nullopt: not given), the
// environment, the settings file and the built-in site (choose_site).
ProgramSite start_site(std::string_view program, const std::optional<std::string>& flag,
                       const EnvironmentLookup& env);

}  // namespace tolvaren
