#include "app/window/program_arguments.h"

#include <CLI/CLI.hpp>

#include "settings/site_host.h"
#include "build_version.h"

namespace tolvaren {

ProgramStart parse_program_arguments(const std::vector<std::string>& arguments,
                                     const EnvironmentLookup& env, std::ostream& out,
                                     std::ostream& err) {
  ProgramStart start;
  const std::string name = arguments.empty() ? "tolvaren" : arguments.front();
  CLI::App app("Searches a standards-document site, lists the hits and resolves their download "
               "addresses.\nThe site is the first that is set of: --site, the TOLVAREN_SITE "
               "environment variable,\na site= line in $XDG_CONFIG_HOME/tolvaren/tolvaren.conf "
               "(default ~/.config/tolvaren/tolvaren.conf),\nthe built-in " +
                   built_in_site_host() + ". Other options go to the window toolkit.",
               "tolvaren");
  app.allow_extras();
  app.set_version_flag("--version", std::string("tolvaren ") + TOLVAREN_VERSION);
  std::optional<std::string> site;
  app.add_option("--site", site, "The site's HOST[:PORT], e.g. example.org or [::1]:8765");

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  if (!reversed.empty()) reversed.pop_back();  // the program name
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    start.exit_code = 0;
    return start;
  } catch (const CLI::CallForVersion& version) {
    out << version.what() << "\n";
    start.exit_code = 0;
    return start;
  } catch (const CLI::ParseError& error) {
    err << "tolvaren: " << error.what() << "\n";
    start.exit_code = 2;
    return start;
  }

  const SiteChoice choice = choose_site(site, env, built_in_site_host());
  if (!choice.ok()) {
    err << "tolvaren: " << choice.error << "\n";
    start.exit_code = 2;
    return start;
  }
  start.site = choice.host;
  start.rest.push_back(name);
  for (const std::string& extra : app.remaining()) start.rest.push_back(extra);
  return start;
}

}  // namespace tolvaren
