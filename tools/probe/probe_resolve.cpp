// tolvaren-probe resolve [--site HOST] LINK: runs the resolve worker for LINK (a result row's
// column 1: host and path, no scheme) and prints "status TAB text" and "message TAB text"
// lines in UTF-8.
#include "app/workers.h"
#include "tools/probe/subcommands.h"
#include "tools/probe/worker_run.h"

int tolvaren::probe::run_resolve(int argc, char** argv) {
  return run_worker_command(argc, argv, "tolvaren-probe resolve [--site HOST] LINK",
                            [](MainView& view, const Text& link) { resolve_worker(view, link); });
}
