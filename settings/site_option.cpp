#include "settings/site_option.h"

#include "settings/config_path.h"
#include "settings/site_host.h"

namespace tolvaren {

std::string site_option_help() {
  return "The site's HOST[:PORT], e.g. example.org or 127.0.0.1:8765 (no IPv6 address)";
}

std::string site_sources_help() {
  const std::string default_place = config_file_default_place();
  return "The site is the first that is set of: --site, the TOLVAREN_SITE environment variable,\n"
         "a site= line in " + config_file_place() + (default_place.empty() ? "" : " (default " + default_place + ")") +
         ",\nthe built-in " + built_in_site_host() + ".";
}

ProgramSite start_site(std::string_view program, const std::optional<std::string>& flag,
                       const EnvironmentLookup& env) {
  const SiteChoice choice = choose_site(flag, env, built_in_site_host());
  ProgramSite site;
  if (choice.ok()) {
    site.host = choice.host;
  } else {
    site.refusal = std::string(program) + ": " + choice.error + "\n";
    site.settings_unreadable = choice.settings_unreadable;
  }
  return site;
}

}  // namespace tolvaren
