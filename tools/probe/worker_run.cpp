#include "tools/probe/worker_run.h"

#include <cstdio>
#include <cstring>

#include "app/shared_state.h"
#include "text/charset.h"

namespace tolvaren::probe {

int run_worker_command(int argc, char** argv, const char* usage, WorkerRoutine routine) {
  Text site_host;
  const char* argument = nullptr;
  for (int i = 0; i < argc; ++i) {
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
  const Text gbk_argument = utf8_to_gbk(argument);
  ConsoleView view(stdout, site_host, gbk_argument);
  g_lock.store(view.create_lock());
  routine(view, gbk_argument);
  view.flush();
  view.delete_lock(g_lock.load());
  g_lock.store(nullptr);
  return 0;
}

}  // namespace tolvaren::probe
