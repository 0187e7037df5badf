// The command line of the window program `tolvaren`: --site, --definition, --help and --version;
// whatever else
// it holds is left for the window toolkit (e.g. -platform).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "site/site_definition.h"

#include "settings/config_path.h"

namespace tolvaren {

struct ProgramStart {
  std::optional<int> exit_code;    // set: end at once with it (help, version, a refused value)
  std::string site;                // the site to use, when exit_code is not set
  // The settings file's proxy= (nullopt or empty: none, window_proxy) and request_delay=.
  std::optional<std::string> proxy;
  double delay_seconds = 0;
  std::vector<std::string> rest;   // the program name and the arguments left for the toolkit
  // The site definition in force (the layers with --definition; a refused --definition ends
  // the program with exit code 2 before any request), and the --definition file.
  SiteDefinition definition = builtin_site_definition();
  std::optional<std::string> definition_file;
  // With a refused setting of the environment or the settings file (exit code 2, one line on
  // `err`): the text of the message box the program shows before it ends, as it may have been
  // started without a terminal. It names the settings file and why it cannot be read, or the
  // refused value. Empty otherwise (a refused --site included).
  std::string refusal_box;
};

// Reads the arguments, chooses the site (start_site of settings/site_option.h, which the
// command line shares) and writes help, version or the one-line refusal ("tolvaren: ...",
// exit code 2) to `out` / `err`; a refused setting also gets its refusal_box.
ProgramStart parse_program_arguments(const std::vector<std::string>& arguments,
                                     const EnvironmentLookup& env, std::ostream& out,
                                     std::ostream& err);

}  // namespace tolvaren
