/*
 * Parses a worker command line and sets up the program's proxy and delay from the network
 * settings. It then runs one worker routine synchronously against a ConsoleView on standard
 * output. The shared g_lock is created before the routine runs and removed after it.
 */
#include "tools/probe/worker_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/program_network.h"
#include "app/shared_state.h"
#include "settings/network_option.h"
#include "text/charset.h"

namespace tolvaren::probe {

int run_worker_command(int argc, char** argv, const char* usage, WorkerRoutine routine) {
  Text site_host;
  const char* argument = nullptr;
  for (int i = 0; i < argc; ++i) {
    // "--" counts only as the last-but-one argument, before any other argument; "-- -x" gives
    // "-x". Any other unexpected or extra argument clears argument and ends the loop, so the
    // command exits 2.
    if (std::strcmp(argv[i], "--") == 0 && i + 2 == argc && argument == nullptr) {
      argument = argv[++i];  // a keyword that starts with "-"
    } else if (std::strcmp(argv[i], "--site") == 0 && i + 1 < argc) {
      site_host = Text(argv[++i]);
    } else if (argument == nullptr && argv[i][0] != '-') {
      argument = argv[i];
    } else {
      argument = nullptr;
      break;
    }
  }
  if (argument == nullptr) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return 2;
  }
  // The window's network: the settings file's proxy= and request_delay=, never the
  // environment's proxy.
  const ProgramNetwork network =
      start_network("tolvaren-probe", std::nullopt, std::nullopt, process_environment());
  if (!network.ok()) {
    std::fputs(network.refusal.c_str(), stderr);
    return kNetworkRefusedExitCode;
  }
  set_program_proxy(window_proxy(network.proxy));
  // Seconds become rounded milliseconds, so 1.5 gives 1500.
  set_program_delay(std::chrono::milliseconds(std::llround(network.delay_seconds * 1000)));
  const Text gbk_argument = utf8_to_gbk(argument);
  ConsoleView view(stdout, site_host, gbk_argument);
  g_lock.store(view.create_lock());
  routine(view, gbk_argument);
  // Flushing before the lock goes away prints a row that is still waiting for its column 1.
  view.flush();
  view.delete_lock(g_lock.load());
  g_lock.store(nullptr);
  return 0;
}

}  // namespace tolvaren::probe
