/*
 * Picks the site definition in force for the other commands and runs the definition subcommands.
 * read_sources turns each layer read by read_definition_files (update, user file, --definition
 * flag) into a DefinitionSource, and choose_definition picks among them; refusal_words explains
 * any layer that was skipped or refused. test judges the flag's layer offline against the
 * definition chosen from the layers below it. propose builds a definition from pages the user
 * names and writes it with its tests, and update fetches a signed definition and installs it when
 * its serial is higher. add_definition_options must run before parsing, because
 * run_definition_command reads the subcommand pointers it stores.
 */
#include "cli/definition_command.h"

#include <CLI/CLI.hpp>

#include <utility>

#include "build_version.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "files/atomic_replace.h"
#include "files/file_system.h"
#include "cli/system_error_words.h"
#include "site/definition_propose.h"
#include "site/definition_update.h"
#include "settings/definition_places.h"

namespace tolvaren::cli {

namespace {

// DefinitionPlace's layers in site/'s terms (the same order).
constexpr DefinitionLayerKind kLayerKinds[] = {DefinitionLayerKind::update, DefinitionLayerKind::user_file,
                                               DefinitionLayerKind::flag};

// The flag layer is only asked for when --definition was given; each read keeps its path in UTF-8,
// its text and a description of any failure to read it.
std::vector<DefinitionSource> read_sources(const std::optional<std::string>& file, Io& io) {
  std::optional<std::filesystem::path> flag;
  if (file) flag = path_from_utf8(*file);
  std::vector<DefinitionSource> sources;
  // read.place indexes kLayerKinds directly, so DefinitionPlace and that array must keep the same
  // order.
  for (DefinitionFileRead& read : read_definition_files(flag, io.env)) {
    sources.push_back({kLayerKinds[static_cast<int>(read.place)], utf8_of(read.path), std::move(read.read.text),
                       describe_settings_failure(read.read)});
  }
  return sources;
}

// Why a layer was refused, in the run's language, and a line for each failed test.
std::string refusal_words(const LayerRefusal& refusal) {
  // Every detail that may carry text from a file goes through one_line, so a refusal prints as a
  // single line and only the test list adds line breaks.
  switch (refusal.refusal) {
    case DefinitionRefusal::none:
      return "";
    case DefinitionRefusal::unreadable:
      return fill(_("it cannot be read: %1"), {refusal.detail});
    case DefinitionRefusal::invalid:
      return fill(_("it is no site definition: %1"), {one_line(refusal.detail)});
    case DefinitionRefusal::too_new:
      return fill(_("it needs tolvaren %1 or newer"), {one_line(refusal.detail)});
    case DefinitionRefusal::test_failed: {
      // _n chooses the singular or plural sentence by the count, then fill puts the number in: two
      // failures give "2 tests fail:" followed by two indented "test: how" lines.
      std::string words = _n("%1 test fails:", "%1 tests fail:", refusal.failures.size());
      words = fill(words, {std::to_string(refusal.failures.size())});
      for (const DefinitionTestFailure& failure : refusal.failures) {
        words += "\n  " + fill(_("%1: %2"), {failure.test, one_line(failure.how)});
      }
      return words;
    }
  }
  return "";
}

}  // namespace

// One header line, then one line per known key with three tab-separated columns: key path, value
// and origin. one_line turns tabs inside values into spaces, so the columns stay three.
int run_definition_show(const SiteDefinition& definition, Io& io) {
  io.out << fill(_("Site definition \"%1\", serial %2"),
                 {one_line(definition.name()), std::to_string(definition.serial())})
         << "\n";
  for (const DefinitionKeyName& entry : kDefinitionKeys) {
    io.out << definition_key_path(entry.key) << "\t" << one_line(definition.value(entry.key))
           << "\t" << one_line(definition.origin(entry.key)) << "\n";
  }
  return kExitOk;
}

int run_definition_test(const std::string& file, Io& io) {
  std::vector<DefinitionSource> sources = read_sources(file, io);
  // The last source is taken as the flag's layer and removed, so the choice below is made only
  // from the layers under it, as the flag's tests would run in use.
  const DefinitionSource flag = sources.back();
  sources.pop_back();
  const DefinitionChoice below = choose_definition(sources, TOLVAREN_VERSION);
  const LayerJudgement judgement = judge_layer(flag, below.definition, TOLVAREN_VERSION);
  const LayerRefusal& refusal = judgement.refusal;
  // Only refusals that leave nothing to test stop here; test_failed falls through so that each
  // test gets its own passed or FAILED line.
  if (refusal.refusal == DefinitionRefusal::unreadable ||
      refusal.refusal == DefinitionRefusal::invalid || refusal.refusal == DefinitionRefusal::too_new) {
    io.err << "tolvaren-cli: " << fill(_("%1: %2"), {file, refusal_words(refusal)}) << "\n";
    return kExitFailed;
  }
  const std::vector<DefinitionTest>& tests = judgement.parse.layer.tests;
  if (tests.empty()) io.out << fill(_("%1 holds no test"), {file}) << "\n";
  for (const DefinitionTest& one : tests) {
    const DefinitionTestFailure* failed = nullptr;
    // A test's failure is found by label; the loop has no break, so with two tests of one label
    // the last failure with that label is the one shown.
    for (const DefinitionTestFailure& failure : refusal.failures) {
      if (failure.test == one.label()) failed = &failure;
    }
    io.out << (failed == nullptr ? fill(_("%1: passed"), {one_line(one.label())})
                                 : fill(_("%1: FAILED: %2"), {one_line(one.label()),
                                                              one_line(failed->how)}))
           << "\n";
  }
  // The exit code is failure as soon as any test failed, even though every test was reported.
  return refusal.failures.empty() ? kExitOk : kExitFailed;
}

// The help texts in the tuples are marked with N_ and only translated by _(help) when the
// subcommand or option is added, so each appears in the run's language.
void add_definition_options(CLI::App& app, DefinitionCommand& command) {
  app.add_option("--definition", command.file,
                 _("Read the site with this definition file (TOML) over the built-in one; it is "
                   "used only when\nits tests pass"))
      ->type_name(_("FILE"));
  command.command = app.add_subcommand(
      "definition", _("The site definition: the search address and the markers the pages are cut "
                      "by"));
  // Exactly one of show, test, propose or update must follow "definition"; otherwise CLI11 reports
  // a usage error.
  command.command->require_subcommand(1);
  for (const auto& [subcommand, name, help] :
       {std::tuple{&command.show, "show", N_("Prints the name, the serial and each value in force with where it came from")},
        std::tuple{&command.test, "test",
                   N_("Runs FILE's tests offline (with the layers below it) and says which fail and how")},
        std::tuple{&command.propose, "propose",
                   N_("Writes a definition whose markers cut what a browser shows, with tests made from the pages")},
        std::tuple{&command.update, "update",
                   N_("Installs the signed definition at the settings' definition_url= when it is newer")}}) {
    *subcommand = command.command->add_subcommand(name, _(help));
  }
  command.test->add_option("FILE", command.test_file, _("A definition file"))->required();
  for (const auto& [name, value, help] :
       {std::tuple{"--keyword", &command.keyword, N_("The keyword you searched for")},
        std::tuple{"--search-url", &command.search_url, N_("The address of that search's results page")},
        std::tuple{"--title", &command.title, N_("One hit's title as the results page shows it")},
        std::tuple{"--download-page-url", &command.download_page_url,
                   N_("The address of the download page reached from that hit's detail page")},
        std::tuple{"--address", &command.address, N_("The document's address on that page")}}) {
    // All five page facts are required, since propose_definition needs the keyword, both
    // addresses, the title and the document address together to find markers.
    command.propose->add_option(name, *value, _(help))->required();
  }
  command.propose->add_option("-o,--output", command.output, _("The definition file to write"))
      ->type_name(_("FILE"))
      ->required();
}

// Skipped layers only warn and the next layer is used; a refusal that choose_definition reports as
// an error gives nullopt, so the caller runs no command on the site.
std::optional<SiteDefinition> definition_in_force(const std::optional<std::string>& file, Io& io) {
  const DefinitionChoice choice = choose_definition(read_sources(file, io), TOLVAREN_VERSION);
  for (const LayerRefusal& skipped : choice.skipped) {
    io.err << "tolvaren-cli: "
           << fill(_("warning: the site definition %1 is not used: %2"),
                   {skipped.origin, refusal_words(skipped)})
           << "\n";
  }
  if (choice.error) {
    io.err << "tolvaren-cli: "
           << fill(_("the site definition %1 is refused: %2"),
                   {choice.error->origin, refusal_words(*choice.error)})
           << "\n";
    return std::nullopt;
  }
  return choice.definition;
}

namespace {

std::string propose_failure_words(const Proposal& proposal) {
  const std::string detail = one_line(proposal.detail);
  switch (proposal.failure) {
    case ProposeFailure::none:
      return "";
    case ProposeFailure::not_on_site:
      return fill(_("%1 is not an address of the site"), {detail});
    case ProposeFailure::keyword_not_in_url:
      return fill(_("the search address %1 does not hold the keyword"), {detail});
    case ProposeFailure::page_failed:
      return fill(_("the page %1 did not come"), {detail});
    case ProposeFailure::title_not_found:
      return fill(_("the results page does not hold the title %1"), {detail});
    case ProposeFailure::link_not_found:
      return _("no link near the title leads to a detail page that names the download page");
    case ProposeFailure::results_markers:
      return fill(_("no markers cut the title and the link %1 alike on every hit"), {detail});
    case ProposeFailure::path_markers:
      return fill(_("no markers cut the download page's path %1 out of the detail page"), {detail});
    case ProposeFailure::address_not_found:
      return fill(_("the download page does not hold %1 followed by a double quote"), {detail});
    case ProposeFailure::address_markers:
      return fill(_("no markers cut the address %1 out of the download page"), {detail});
    case ProposeFailure::cancelled:
      return _("interrupted");
  }
  return "";
}

// The propose options go into ProposeInput in the order that struct declares them, next to the
// session's site.
int propose(const DefinitionCommand& command, const Session& session, Io& io) {
  const ProposeInput input{session.site,  command.keyword,           command.search_url,
                           command.title, command.download_page_url, command.address};
  const Proposal proposal = propose_definition(input, *session.definition, session.limits, session.cancel);
  if (proposal.failure != ProposeFailure::none) {
    io.err << "tolvaren-cli: " << fill(_("no definition proposed: %1"), {propose_failure_words(proposal)})
           << "\n";
    // An interrupt gives 130 like Ctrl+C elsewhere; every other failure gives 1.
    return proposal.failure == ProposeFailure::cancelled ? kExitInterrupted : kExitFailed;
  }
  const SiteDefinition& definition = *proposal.definition;
  io.out << fill(_n("The results page gives %1 hit; the title's link is %2", "The results page gives %1 hits; the title's link is %2",
                    static_cast<unsigned long>(proposal.hits)),
                 {std::to_string(proposal.hits), one_line(proposal.link)})
         << "\n";
  // Name, serial and min_program are left out of the printout; only the values the proposal cut
  // from the pages are listed.
  for (const DefinitionKeyName& entry : kDefinitionKeys) {
    if (entry.key == DefinitionKey::name || entry.key == DefinitionKey::serial ||
        entry.key == DefinitionKey::min_program) {
      continue;
    }
    io.out << definition_key_path(entry.key) << "\t" << one_line(definition.value(entry.key)) << "\n";
  }
  // Each proposed test is matched by label against the failures found when the proposal ran its
  // own tests.
  for (const DefinitionTest& test : proposal.tests) {
    const auto failed = std::find_if(proposal.failures.begin(), proposal.failures.end(),
                                     [&](const DefinitionTestFailure& f) { return f.test == test.label(); });
    io.out << (failed == proposal.failures.end()
                   ? fill(_("%1: passed"), {one_line(test.label())})
                   : fill(_("%1: FAILED: %2"), {one_line(test.label()), one_line(failed->how)}))
           << "\n";
  }
  // The file is written even when some tests failed, so the user can edit it; a nonzero return is
  // the system error code of the failed write.
  const int error = replace_file_atomically(path_from_utf8(command.output),
                                            definition_file_text(definition, proposal.tests));
  if (error != 0) {
    io.err << "tolvaren-cli: " << fill(_("cannot write %1: %2"), {command.output, system_error_words(error)})
           << "\n";
    return kExitFailed;
  }
  io.out << fill(_("Wrote %1"), {command.output}) << "\n";
  // A written file whose tests do not all pass still ends the run with failure.
  return proposal.ok() ? kExitOk : kExitFailed;
}

// A missing or unreadable installed file counts as no installed definition; installed_serial then
// gets nullopt.
std::optional<std::string> installed_text(Io& io) {
  const SettingsRead read = read_definition_file(installed_definition_path(io.env));
  if (!read.exists || !read.ok()) return std::nullopt;
  return read.text;
}

std::string update_refusal_words(const DefinitionUpdate& update) {
  switch (update.refusal) {
    case UpdateRefusal::none:
      return "";
    // A missing definition file and a missing signature file are reported with the same words,
    // naming the address that did not come.
    case UpdateRefusal::file_failed:
    case UpdateRefusal::signature_failed:
      return fill(_("the page %1 did not come"), {one_line(update.detail)});
    case UpdateRefusal::bad_key:
      return fill(_("definition_key=%1 is not the base64 of a 32-byte public key"),
                  {one_line(update.detail)});
    case UpdateRefusal::bad_signature:
      return _("its signature is not valid for any trusted key");
    case UpdateRefusal::not_newer:
      return fill(_("its serial is not higher than the installed one (%1)"), {update.detail});
    case UpdateRefusal::refused:
      return refusal_words(update.layer);
  }
  return "";
}

int update(const Session& session, Io& io) {
  const DefinitionUpdateSettings settings = read_update_settings(io.env);
  const std::string settings_path = utf8_of(config_file_path(io.env));
  // A settings file that cannot be read stops the update before any request; a file without
  // definition_url= stops it as well.
  if (!settings.error.empty()) {
    io.err << "tolvaren-cli: " << fill(_("cannot read %1: %2"), {settings_path, settings.error}) << "\n";
    return kExitFailed;
  }
  if (!settings.url) {
    io.err << "tolvaren-cli: "
           << fill(_("no definition_url= line in %1: there is nothing to update from"), {settings_path})
           << "\n";
    return kExitFailed;
  }
  // The built-in key comes first, followed by every key from the settings, so a definition signed
  // by any of them is accepted.
  std::vector<std::string> keys = {kBuiltinDefinitionKey};
  keys.insert(keys.end(), settings.keys.begin(), settings.keys.end());
  // The installed serial is handed over so that fetch_update can refuse a definition that is not
  // newer before anything is written.
  const DefinitionUpdate update = fetch_update(*settings.url, session.limits, session.cancel, keys,
                                               installed_serial(installed_text(io)), TOLVAREN_VERSION);
  if (!update.ok()) {
    io.err << "tolvaren-cli: "
           << fill(_("the site definition at %1 is refused, nothing changed: %2"),
                   {one_line(*settings.url), update_refusal_words(update)})
           << "\n";
    return kExitFailed;
  }
  const std::filesystem::path target = installed_definition_path(io.env);
  // The installed file changes only after the fetched definition passed every check in
  // fetch_update.
  if (const int error = install_definition(target, update.text); error != 0) {
    io.err << "tolvaren-cli: "
           << fill(_("cannot write %1: %2"), {utf8_of(target), system_error_words(error)}) << "\n";
    return kExitFailed;
  }
  io.out << fill(_("Installed the site definition \"%1\", serial %2, as %3"),
                 {one_line(update.name), std::to_string(update.serial), utf8_of(target)})
         << "\n";
  return kExitOk;
}

}  // namespace

// Only propose and update are run here; when neither was parsed the result is kExitUsage.
int run_definition_command(const DefinitionCommand& command, const Session& session, Io& io) {
  if (command.propose->parsed()) return propose(command, session, io);
  if (command.update->parsed()) return update(session, io);
  return kExitUsage;
}

}  // namespace tolvaren::cli
