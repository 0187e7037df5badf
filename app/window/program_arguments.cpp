#include "app/window/program_arguments.h"

#include <CLI/CLI.hpp>

#include "build_version.h"
#include "settings/network_option.h"
#include "settings/site_option.h"

namespace tolvaren {

ProgramStart parse_program_arguments(const std::vector<std::string>& arguments,
                                     const EnvironmentLookup& env, std::ostream& out,
                                     std::ostream& err) {
  ProgramStart start;
  const std::string name = arguments.empty() ? "tolvaren" : arguments.front();
  CLI::App app("Searches a standards-document site, lists the hits and resolves their download "
               "addresses.\n" +
                   site_sources_help() +
                   "\nThe same file's proxy= line sets the proxy of every request (empty: none; "
                   "without it the\nenvironment's http_proxy, https_proxy, all_proxy, no_proxy), "
                   "its request_delay= line the least\nseconds between two requests to the site. "
                   "Other options go to the window toolkit.",
               "tolvaren");
  app.allow_extras();
  app.set_version_flag("--version", std::string("tolvaren ") + TOLVAREN_VERSION);
  std::optional<std::string> site;
  app.add_option(std::string(kSiteOptionName), site, site_option_help());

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

  const ProgramSite chosen = start_site("tolvaren", site, env);
  if (!chosen.ok()) {
    err << chosen.refusal;
    start.exit_code = kSiteRefusedExitCode;
    return start;
  }
  start.site = chosen.host;
  const ProgramNetwork network = start_network("tolvaren", std::nullopt, std::nullopt, env);
  if (!network.ok()) {
    err << network.refusal;
    start.exit_code = kNetworkRefusedExitCode;
    return start;
  }
  start.proxy = network.proxy;
  start.delay_seconds = network.delay_seconds;
  start.rest.push_back(name);
  for (const std::string& extra : app.remaining()) start.rest.push_back(extra);
  return start;
}

}  // namespace tolvaren
