// Placeholder until the layer behind this subcommand exists.
#include <cstdio>

#include "tools/probe/subcommands.h"

int tolvaren::probe::run_hits(int, char**) {
  std::fputs("tolvaren-probe hits: not built yet\n", stderr);
  return 2;
}
