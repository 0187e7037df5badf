// Placeholder until the layer behind this subcommand exists.
#include <cstdio>

#include "tools/probe/subcommands.h"

int tolvaren::probe::run_search(int, char**) {
  std::fputs("tolvaren-probe search: not built yet\n", stderr);
  return 2;
}
