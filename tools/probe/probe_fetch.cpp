// Placeholder until the layer behind this subcommand exists.
#include <cstdio>

#include "tools/probe/subcommands.h"

int tolvaren::probe::run_fetch(int, char**) {
  std::fputs("tolvaren-probe fetch: not built yet\n", stderr);
  return 2;
}
