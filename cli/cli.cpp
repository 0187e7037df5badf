// tolvaren-cli's command line (CLI11): the site options, the subcommands and their options.
#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include <charconv>
#include <chrono>
#include <cmath>

#include "build_version.h"
#include "cli/cli11_words.h"
#include "cli/commands.h"
#include "cli/definition_command.h"
#include "cli/messages.h"
#include "cli/settings_words.h"
#include "download/folder_index.h"
#include "files/file_system.h"
#include "settings/config_path.h"
#include "settings/network_option.h"
#include "settings/site_host.h"
#include "settings/site_option.h"

namespace tolvaren::cli {

namespace {

// --jobs: a number (else "not a number") from 1 to kMaxJobs.
CLI::Validator jobs_check() {
  // Returns an empty string to accept the value and a message to reject it. from_chars must use
  // the whole text, so "3x", "abc", "" or a leading "+" count as not a number. A whole number too
  // large for int (result_out_of_range) is reported as out of range, not as "not a number", and so
  // are "0" and any value above kMaxJobs.
  return CLI::Validator(
      [](std::string& value) -> std::string {
        int jobs = 0;
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, jobs);
        if (stop != end || (error != std::errc() && error != std::errc::result_out_of_range)) {
          return fill(_("%1 is not a number"), {value});
        }
        if (error != std::errc() || jobs < 1 || jobs > kMaxJobs) {
          return fill(_("%1 is not in the range 1 to %2"), {value, std::to_string(kMaxJobs)});
        }
        return "";
      },
      // No description: CLI11 would append it to the value's type name ("INT:1 to 8"), which
      // no label translates; the option's own description gives the range.
      "");
}

}  // namespace

// Sets the message language first so that every help text built below is translated. Then it
// parses, runs the commands that need no site (verify without --repair, list, definition test),
// loads the site definition, and only then settles the site and network before the site commands.
int run(const std::vector<std::string>& arguments, Io& io) {
  use_message_language(choose_message_language(io.env, system_language()));
  // The settings file's place is the platform's; on Linux with the place of an unset variable.
  const std::string default_place = config_file_default_place();
  // There are two wordings: when config_file_default_place gives a default place, it is named as
  // %3 next to the settings file's place.
  const std::string site_sources =
      default_place.empty()
          ? fill(_("The site is the first that is set of: --site, the TOLVAREN_SITE environment "
                   "variable,\na site= line in %2,\nthe built-in %1."),
                 {built_in_site_host(), config_file_place()})
          : fill(_("The site is the first that is set of: --site, the TOLVAREN_SITE environment "
                   "variable,\na site= line in %2 (default %3),\nthe built-in %1."),
                 {built_in_site_host(), config_file_place(), default_place});
  CLI::App app(_("Searches a standards-document site, resolves download addresses and downloads "
                 "the files.\nText in and out is UTF-8. ") + site_sources,
               "tolvaren-cli");
  app.set_version_flag("--version", std::string("tolvaren-cli ") + TOLVAREN_VERSION,
                       _("Display program version information and exit"));
  // Exactly one subcommand is required. fallthrough lets the main options such as --site also be
  // given after the subcommand's name.
  app.require_subcommand(1);
  app.fallthrough();
  std::optional<std::string> site;
  app.add_option(std::string(kSiteOptionName), site,
                 _("The site's HOST[:PORT], e.g. example.org or 127.0.0.1:8765 (no IPv6 address)"));
  std::optional<std::string> proxy;
  app.add_option(std::string(kProxyOptionName), proxy,
                 _("The proxy of every request, e.g. http://127.0.0.1:3128; '' for none (default: "
                   "the proxy=\nline of tolvaren.conf, else http_proxy, https_proxy, all_proxy and "
                   "no_proxy)"));
  std::optional<std::string> delay;
  app.add_option(std::string(kDelayOptionName), delay,
                 _("At least SECONDS (a decimal, e.g. 1.5) between the starts of two requests to "
                   "the site\n(default: the request_delay= line of tolvaren.conf, else 0)"))
      ->option_text(_("SECONDS"));

  DefinitionCommand definition;
  add_definition_options(app, definition);

  std::string keyword;
  std::optional<std::string> number;
  bool search_json = false;
  CLI::App* search = app.add_subcommand(
      "search", _("Lists the hits for KEYWORD: TITLE<TAB>LINK per line, LINK as the window shows it"));
  search->add_flag("--json", search_json,
                   _("One JSON array of {\"title\", \"link\", \"url\"} instead, with \"number\" and "
                     "\"year\"\nwhere the title holds a standard number"));
  search->add_option("--number", number,
                     _("The hits whose titles hold this standard number (CODE NUMBER[-YEAR], e.g. "
                       "GB 50016-2014),\nnewest edition first; without a year every edition"))
      ->type_name(_("NUMBER"));
  // The option is kept so the callback can tell whether KEYWORD was given, since an empty keyword
  // string could not show that.
  CLI::Option* keyword_option = search->add_option("KEYWORD", keyword, _("What to search for"));
  search->callback([&] {
    // The callback runs once search is parsed; the RequiredError is caught below as a ParseError
    // and ends with the usage exit code.
    if (!number && keyword_option->count() == 0) throw CLI::RequiredError(_("KEYWORD or --number"));
  });

  std::vector<std::string> links;
  bool resolve_json = false;
  CLI::App* resolve = app.add_subcommand(
      "resolve", _("Resolves each LINK's download address: LINK<TAB>ADDRESS per line"));
  resolve->add_flag("--json", resolve_json,
                    _("One JSON array of {\"link\", \"address\"} ({\"error\", \"reason\", "
                      "\"code\"} for a failure) instead"));
  resolve->add_option("LINK", links, _("A hit's LINK as search prints it, or its detail page's "
                                       "http:// address"))
      ->required();

  GetOptions get_options;
  std::string folder = default_download_folder();
  CLI::App* get = app.add_subcommand(
      "get", _("Downloads every LINK, --search hit and --from-file link; prints each saved path"));
  get->footer(_("Files are named after the hit's title where it is known (else the server's "
                "name), never\noverwritten (a second copy gets a numbered name); the .part file "
                "of an interrupted run\nis resumed. Ctrl+C stops, keeps the .part files and exits "
                "with 130."));
  // The default folder is named in the help unless it is the current folder.
  get->add_option("-o,--output", folder,
                  folder == "." ? _("The folder for the files (default: the current one)")
                                : fill(_("The folder for the files (default: %1)"), {folder}))
      ->type_name(_("DIR"));
  get->add_option("--jobs", get_options.jobs, fill(_("Downloads at once (1 to %1)"), {std::to_string(kMaxJobs)}))
      ->default_val(kDefaultJobs)
      ->check(jobs_check());
  get->add_option("--search", get_options.search, _("Also get every hit of this keyword"))
      ->type_name(_("KEYWORD"));
  get->add_option("--from-file", get_options.from_file,
                  _("Also get every line of FILE (- for standard input): LINK or TITLE<TAB>LINK; "
                    "blank lines\nand lines starting with # are skipped"))
      ->type_name(_("FILE"));
  get->add_flag("--again", get_options.again,
                _("Also download what the folder's index (tolvaren-index.csv) shows saved there\n"
                  "(a numbered copy); without it such a link is skipped with \"already there: FILE\""));
  get->add_option("--failed", get_options.failed,
                  _("At the end (also after Ctrl+C), make FILE the list of every item not saved\n"
                    "(failed, stopped, not started): a link as a --from-file line (TITLE<TAB>LINK),\n"
                    "a number as a --numbers line; FILE may be the input list itself"))
      ->type_name(_("FILE"));
  get->add_option("--number", get_options.numbers,
                  _("Also get this standard number (repeatable): the edition its year names, else "
                    "the newest"))
      ->type_name(_("NUMBER"));
  get->add_option("--numbers", get_options.numbers_file,
                  _("Also get every standard number of FILE (- for standard input), one a line; "
                    "blank lines\nand lines starting with # are skipped"))
      ->type_name(_("FILE"));
  get->add_flag("--update", get_options.update,
                fill(_("Download the newer edition of every standard that outdated names into the "
                       "folder\n(-o DIR or the one LINK argument, which is then a folder) and move "
                       "each replaced\nfile into its %1 subfolder, recording both in the index"),
                     {kReplacedFolderName}));
  get->add_option("LINK", get_options.links, _("A hit's LINK or detail page address"));

  std::string verify_folder = ".";
  bool verify_repair = false;
  bool verify_prune = false;
  CLI::App* verify = app.add_subcommand(
      "verify", _("Checks the files of DIR against its index (tolvaren-index.csv): one line per "
                  "missing or\nchanged file; exit 0 when everything matches"));
  verify->add_option("DIR", verify_folder, _("The folder (default: the current one)"));
  // The flag is kept so --prune can exclude it: giving both is a parse error.
  CLI::Option* repair_flag = verify->add_flag(
      "--repair", verify_repair,
      fill(_("Download each missing or changed file again under its recorded name; a changed "
             "file is\nfirst kept as \"%1\". Never deletes a file"),
           {"NAME (已修改).EXT"}));
  verify->add_flag("--prune", verify_prune,
                   _("Drop the index rows of files that are no longer in the folder (each named)"))
      ->excludes(repair_flag);

  OutdatedOptions outdated_options;
  std::string outdated_folder = ".";
  CLI::App* outdated = app.add_subcommand(
      "outdated", _("Looks up every standard of DIR's index on the site: current, a newer edition, "
                    "gone from the\nsite, or the look-up failed; a line each and a count"));
  outdated->footer(_("Exit status 0 when every standard is current, 1 when one has a newer edition, "
                     "is gone or\ncould not be looked up (a results page cut off on the way is such "
                     "a failure), 2 for a usage error.\nget --update DIR downloads the newer "
                     "editions."));
  outdated->add_option("DIR", outdated_folder, _("The folder (default: the current one)"));
  outdated->add_flag("--json", outdated_options.json,
                     _("One JSON object instead: {\"standards\": [{\"number\", \"file\", \"state\", "
                       "\"site_number\",\n\"site_title\", \"link\", \"reason\"}], \"current\", "
                       "\"newer\", \"gone\", \"failed\"}"));
  outdated->add_option("--jobs", outdated_options.jobs,
                       fill(_("Look-ups at once (1 to %1)"), {std::to_string(kMaxJobs)}))
      ->default_val(kLookupsAtOnce)
      ->check(jobs_check());

  ListOptions list_options;
  std::string list_folder = ".";
  CLI::App* list = app.add_subcommand(
      "list", _("Lists the standards of DIR's index by code, number and year: "
                "NUMBER<TAB>TITLE<TAB>FILE<TAB>STATE"));
  list->add_option("DIR", list_folder, _("The folder (default: the current one)"));
  list->add_option("WORDS", list_options.words,
                   _("Only the standards whose number or title holds every word (case and width "
                     "alike)"));
  // Kept so --csv can exclude it; --json together with --csv is a parse error.
  CLI::Option* list_json = list->add_flag("--json", list_options.json, _("One JSON array instead"));
  list->add_flag("--csv", list_options.csv,
                 fill(_("CSV for a spreadsheet instead (UTF-8 with a byte-order mark): %1"),
                      {"编号,标题,文件,状态"}))
      ->excludes(list_json);

  CheckOptions check_options;
  CLI::App* check = app.add_subcommand(
      "check", _("Walks the road once (site, results page, detail page, download page, file) and "
                 "prints a line a step"));
  check->footer(_("Exit status 0 when every step passes, 1 at the first that fails (the later "
                  "ones are not run).\nWith --save, attach the folder's files to a bug report."));
  check->add_flag("--json", check_options.json, _("One JSON array of the steps instead"));
  check->add_option("--save", check_options.save,
                    _("Keep every page, its headers and the report as files in DIR"))
      ->type_name(_("DIR"));
  check->add_option("KEYWORD", check_options.keyword, _("What to search for (default: GB)"));

  // CLI11's parse of a vector takes the arguments in reverse order, so after reversing, the
  // program name is the last element and pop_back drops it.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  if (!reversed.empty()) reversed.pop_back();  // the program name
  // Called after every option and subcommand is added, before parsing, so CLI11's own messages
  // come out in the chosen language.
  use_message_language_in_cli11(app);
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // app.exit prints the help, the version or the error to the given streams; --help and
    // --version give code 0 and map to kExitOk, and every other parse error maps to kExitUsage.
    const int code = app.exit(error, io.out, io.err);
    return code == 0 ? kExitOk : kExitUsage;
  }

  // verify and list read the folder only: no site is needed.
  if (verify->parsed() && !verify_repair) {
    // Without --repair, verify and prune never fetch anything, so they return before any
    // definition, site or proxy setting is read.
    return verify_prune ? run_prune(path_from_utf8(verify_folder), io)
                        : run_verify(path_from_utf8(verify_folder), io);
  }
  if (list->parsed()) {
    list_options.folder = path_from_utf8(list_folder);
    // `list WORD` without a folder: a lone word that is no folder and no path is a word. With
    // more words, or a separator, it was meant as the folder, and run_list says it is none.
    std::error_code error;
    // For example, `list GB` with no folder named GB becomes the word "GB" in the current folder,
    // while `list a/b`, or `list X Y`, keeps the first argument as the folder.
    if (!std::filesystem::is_directory(list_options.folder, error) && list_folder != "." &&
        list_options.words.empty() && list_folder.find_first_of("/\\") == std::string::npos) {
      list_options.words.insert(list_options.words.begin(), list_folder);
      list_options.folder = ".";
    }
    return run_list(list_options, io);
  }

  // The test subcommand runs before a definition is loaded, so it needs no definition in force;
  // show needs one but no site.
  if (definition.test->parsed()) return run_definition_test(definition.test_file, io);
  const std::optional<SiteDefinition> in_force = definition_in_force(definition.file, io);
  // When no definition can be put in force, the run ends with the usage exit code.
  if (!in_force) return kExitUsage;
  if (definition.show->parsed()) return run_definition_show(*in_force, io);

  const ProgramSite chosen = start_site("tolvaren-cli", site, io.env);
  // A refused site or network setting has its own exit code and its words from
  // settings_refusal_words.
  if (!chosen.ok()) {
    io.err << settings_refusal_words(chosen.refusal);
    return kSiteRefusedExitCode;
  }
  const ProgramNetwork network = start_network("tolvaren-cli", proxy, delay, io.env);
  if (!network.ok()) {
    io.err << settings_refusal_words(network.refusal);
    return kNetworkRefusedExitCode;
  }
  // Used when io.interrupted is null, so session.cancel is never null; it lives on run's stack and
  // outlasts every command run below.
  const std::atomic<bool> never{false};
  ConnectionPool pool;
  Session session;
  session.site = chosen.host;
  session.cancel = io.interrupted != nullptr ? io.interrupted : &never;
  session.pool = &pool;
  session.limits = io.page_limits;
  session.download = io.download_settings;
  // No --proxy and no proxy setting means the environment's proxy variables; an empty value means
  // a direct connection; anything else is the one proxy for every request.
  const ProxyChoice route = !network.proxy          ? ProxyChoice::from_environment()
                            : network.proxy->empty() ? ProxyChoice::direct()
                                                     : ProxyChoice::through(*network.proxy);
  session.limits.proxy = route;
  session.download.proxy = route;
  // One pacer for the run: every page and every file of the site keeps the --delay gap.
  RequestPacer pacer(std::chrono::milliseconds(std::llround(network.delay_seconds * 1000)));
  session.limits.pacer = &pacer;
  session.download.pacer = &pacer;
  session.download.paced_host = chosen.host;
  session.definition = &*in_force;
  // Definition commands run only after the site, network and pacer are set, since they take the
  // whole session.
  if (definition.command->parsed()) return run_definition_command(definition, session, io);

  if (search->parsed()) {
    return number ? run_number_search(session, *number, search_json, io)
                  : run_search(session, keyword, search_json, io);
  }
  if (resolve->parsed()) return run_resolve(session, links, resolve_json, io);
  if (check->parsed()) return run_check(session, check_options, io);
  // Only verify with --repair gets here, because plain verify returned earlier; repair downloads
  // again and so needs the session.
  if (verify->parsed()) return run_repair(session, path_from_utf8(verify_folder), io);
  if (outdated->parsed()) {
    outdated_options.folder = path_from_utf8(outdated_folder);
    return run_outdated(session, outdated_options, io);
  }
  // Reached when none of the subcommands checked above was parsed; the -o folder, its default
  // included, becomes the download folder.
  get_options.folder = path_from_utf8(folder);
  return run_get(session, get_options, io);
}

}  // namespace tolvaren::cli
