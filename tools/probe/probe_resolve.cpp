// Placeholder until the layer behind this subcommand exists.
#include <cstdio>

#include "tools/probe/subcommands.h"

int tolvaren::probe::run_resolve(int, char**) {
  std::fputs("tolvaren-probe resolve: not built yet\n", stderr);
  return 2;
}
