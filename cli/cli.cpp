// tolvaren-cli's command line (CLI11): the site options, the subcommands and their options.
#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "settings/site_host.h"
#include "build_version.h"
#include "cli/commands.h"

namespace tolvaren::cli {

int run(const std::vector<std::string>& arguments, Io& io) {
  CLI::App app("Searches a standards-document site, resolves download addresses and downloads "
               "the files.\nText in and out is UTF-8. The site is the first that is set of: "
               "--site, the TOLVAREN_SITE\nenvironment variable, a site= line in "
               "$XDG_CONFIG_HOME/tolvaren/tolvaren.conf (default\n~/.config/tolvaren/"
               "tolvaren.conf), the built-in " +
                   built_in_site_host() + ".",
               "tolvaren-cli");
  app.set_version_flag("--version", std::string("tolvaren-cli ") + TOLVAREN_VERSION);
  app.require_subcommand(1);
  app.fallthrough();
  std::optional<std::string> site;
  app.add_option("--site", site, "The site's HOST[:PORT], e.g. example.org or [::1]:8765");

  std::string keyword;
  bool search_json = false;
  CLI::App* search = app.add_subcommand(
      "search", "Lists the hits for KEYWORD: TITLE<TAB>LINK per line, LINK as the window shows it");
  search->add_flag("--json", search_json,
                   "One JSON array of {\"title\", \"link\", \"url\"} instead");
  search->add_option("KEYWORD", keyword, "What to search for")->required();

  std::vector<std::string> links;
  bool resolve_json = false;
  CLI::App* resolve = app.add_subcommand(
      "resolve", "Resolves each LINK's download address: LINK<TAB>ADDRESS per line");
  resolve->add_flag("--json", resolve_json,
                    "One JSON array of {\"link\", \"address\"} ({\"error\", \"reason\"} for a "
                    "failure) instead");
  resolve->add_option("LINK", links, "A hit's LINK as search prints it, or its detail page's "
                                     "http:// address")
      ->required();

  GetOptions get_options;
  std::string folder = ".";
  CLI::App* get = app.add_subcommand(
      "get", "Downloads every LINK, --search hit and --from-file link; prints each saved path");
  get->footer("Files are named after the hit's title where it is known (else the server's "
              "name), never\noverwritten (a second copy gets a numbered name); the .part file "
              "of an interrupted run\nis resumed. Ctrl+C stops, keeps the .part files and exits "
              "with 130.");
  get->add_option("-o,--output", folder, "The folder for the files (default: the current one)");
  get->add_option("--jobs", get_options.jobs, "Downloads at once (1 to 8)")
      ->default_val(kDefaultJobs)
      ->check(CLI::Range(1, kMaxJobs));
  get->add_option("--search", get_options.search, "Also get every hit of this keyword");
  get->add_option("--from-file", get_options.from_file,
                  "Also get every line of FILE (- for standard input): LINK or TITLE<TAB>LINK; "
                  "blank lines\nand lines starting with # are skipped");
  get->add_option("LINK", get_options.links, "A hit's LINK or detail page address");

  CheckOptions check_options;
  CLI::App* check = app.add_subcommand(
      "check", "Walks the road once (site, results page, detail page, download page, file) and "
               "prints a line a step");
  check->footer("Exit status 0 when every step passes, 1 at the first that fails (the later "
                "ones are not run).\nWith --save, attach the folder's files to a bug report.");
  check->add_flag("--json", check_options.json, "One JSON array of the steps instead");
  check->add_option("--save", check_options.save,
                    "Keep every page, its headers and the report as files in DIR")
      ->type_name("DIR");
  check->add_option("KEYWORD", check_options.keyword, "What to search for (default: GB)");

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  if (!reversed.empty()) reversed.pop_back();  // the program name
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error, io.out, io.err);
    return code == 0 ? kExitOk : kExitUsage;
  }

  const SiteChoice choice = choose_site(site, io.env, built_in_site_host());
  if (!choice.ok()) {
    io.err << "tolvaren-cli: " << choice.error << "\n";
    return kExitUsage;
  }
  const std::atomic<bool> never{false};
  ConnectionPool pool;
  Session session;
  session.site = choice.host;
  session.cancel = io.interrupted != nullptr ? io.interrupted : &never;
  session.pool = &pool;
  session.limits = io.page_limits;
  session.download = io.download_settings;

  if (search->parsed()) return run_search(session, keyword, search_json, io);
  if (resolve->parsed()) return run_resolve(session, links, resolve_json, io);
  if (check->parsed()) return run_check(session, check_options, io);
  get_options.folder = folder;
  return run_get(session, get_options, io);
}

}  // namespace tolvaren::cli
