// tolvaren-cli's site definition: the --definition option every site command takes, the
// definition in force with a warning for each layer left out, and the `definition` command
// (show, test, propose, update).
#pragma once

#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/session.h"
#include "site/definition_layers.h"

namespace CLI {
class App;
}

namespace tolvaren::cli {

// The definition options and subcommands, added to `app` by add_definition_options.
struct DefinitionCommand {
  std::optional<std::string> file;  // --definition FILE
  CLI::App* command = nullptr;      // definition
  CLI::App* show = nullptr;
  CLI::App* test = nullptr;
  CLI::App* propose = nullptr;
  CLI::App* update = nullptr;
  std::string test_file;
  std::string keyword;
  std::string search_url;
  std::string title;
  std::string download_page_url;
  std::string address;
  std::string output;
};

void add_definition_options(CLI::App& app, DefinitionCommand& command);

// The definition in force for this run: the layers over the built-in one. Each update or
// site.toml left out is a warning on io.err; a --definition file that is refused is an error
// naming what failed, and then the result is nullopt: nothing may be requested.
std::optional<SiteDefinition> definition_in_force(const std::optional<std::string>& file, Io& io);

// definition show: the name and serial, then a line a value: KEY, VALUE and its origin.
int run_definition_show(const SiteDefinition& definition, Io& io);

// definition test FILE: the file's tests with the layers below it in force filled in.
int run_definition_test(const std::string& file, Io& io);

// definition propose and update, which ask the site (`session`) and the settings.
int run_definition_command(const DefinitionCommand& command, const Session& session, Io& io);

}  // namespace tolvaren::cli
