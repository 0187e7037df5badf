#include "app/window/program_arguments.h"

#include <CLI/CLI.hpp>

#include "build_version.h"
#include "files/file_system.h"
#include "settings/network_option.h"
#include "settings/settings_file.h"
#include "settings/site_option.h"

namespace tolvaren {

namespace {

// Why the settings file cannot be read, in the window's words.
std::string settings_failure_words(const SettingsRead& read) {
  switch (read.failure) {
    case SettingsReadFailure::not_plain: return "它不是普通文件";
    case SettingsReadFailure::too_big:
      return "它大于 " + std::to_string(kMaxSettingsBytes >> 20) + " MiB";
    case SettingsReadFailure::unreadable: return "无法读取（" + describe_settings_failure(read) + "）";
    case SettingsReadFailure::none: break;
  }
  return "";
}

// The message box of a refused start: the settings file and why it cannot be read, or the
// refused value as the line on standard error says it (without the program's name).
std::string refusal_box_text(const std::string& refusal, bool settings_unreadable,
                             const EnvironmentLookup& env) {
  if (settings_unreadable) {
    const std::filesystem::path file = config_file_path(env);
    const SettingsRead read = read_settings_file(file);
    if (!read.ok()) {
      return "无法读取设置文件，程序无法启动。\n\n文件：" + file.string() + "\n原因：" +
             settings_failure_words(read);
    }
  }
  std::string line = refusal;
  if (line.starts_with("tolvaren: ")) line.erase(0, std::string_view("tolvaren: ").size());
  while (!line.empty() && line.back() == '\n') line.pop_back();
  return "设置有误，程序无法启动。\n\n" + line;
}

}  // namespace

ProgramStart parse_program_arguments(const std::vector<std::string>& arguments,
                                     const EnvironmentLookup& env, std::ostream& out,
                                     std::ostream& err) {
  ProgramStart start;
  const std::string name = arguments.empty() ? "tolvaren" : arguments.front();
  CLI::App app("Searches a standards-document site, lists the hits and resolves their download "
               "addresses.\n" +
                   site_sources_help() +
                   "\nThe same file's proxy= line sets the proxy of every request (without it, "
                   "or empty: none;\nthe environment's http_proxy and the like are not used), "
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
    // A refused --site was typed on a command line, where the line on standard error is seen.
    if (!site) start.refusal_box = refusal_box_text(chosen.refusal, chosen.settings_unreadable, env);
    return start;
  }
  start.site = chosen.host;
  const ProgramNetwork network = start_network("tolvaren", std::nullopt, std::nullopt, env);
  if (!network.ok()) {
    err << network.refusal;
    start.exit_code = kNetworkRefusedExitCode;
    start.refusal_box = refusal_box_text(network.refusal, false, env);
    return start;
  }
  start.proxy = network.proxy;
  start.delay_seconds = network.delay_seconds;
  start.rest.push_back(name);
  for (const std::string& extra : app.remaining()) start.rest.push_back(extra);
  return start;
}

}  // namespace tolvaren
