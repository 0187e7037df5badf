// CLI11's own words in tolvaren-cli's help and usage errors ("Usage", "OPTIONS", "... is
// required", "Run with --help for more information.") in the language of the run.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace tolvaren::cli {

// Gives `app` and its subcommands the help labels, group titles, help flag and failure
// message of the run's language. Call once every option and subcommand is added.
void use_message_language_in_cli11(CLI::App& app);

// A parse error's text in the run's language: CLI11's English sentences that tolvaren-cli can
// meet are translated around the names and values they carry; others stay as CLI11 wrote them.
std::string parse_error_text(const CLI::Error& error);

}  // namespace tolvaren::cli
