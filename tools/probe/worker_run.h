// Running one worker routine on the calling thread against a console view, as the search and
// resolve subcommands do: "--site HOST ARGUMENT" on the command line, effects on stdout.
#pragma once

#include "tools/probe/console_view.h"

namespace tolvaren::probe {

using WorkerRoutine = void (*)(MainView& view, const Text& argument);

// Parses [--site HOST] [--] ARGUMENT (UTF-8, converted to GBK), takes the window's proxy and
// delay from the settings file, creates the workers' lock, runs `routine` on this thread,
// deletes the lock. 0, or 2 for a usage error or a refused setting.
int run_worker_command(int argc, char** argv, const char* usage, WorkerRoutine routine);

}  // namespace tolvaren::probe
