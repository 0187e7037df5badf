// tolvaren-probe search [--site HOST] KEYWORD: runs the search worker for KEYWORD (UTF-8) and
// prints what it does to the window: "row TAB title TAB column 1", "status TAB text",
// "message TAB text", one line each, in UTF-8.
#include "app/workers.h"
#include "tools/probe/subcommands.h"
#include "tools/probe/worker_run.h"

int tolvaren::probe::run_search(int argc, char** argv) {
  // The worker reads the keyword from the search box, which the console view fills with it.
  return run_worker_command(argc, argv, "tolvaren-probe search [--site HOST] KEYWORD",
                            [](MainView& view, const Text&) { search_worker(view); });
}
