// Placeholder until the layer behind this subcommand exists.
#include <cstdio>

#include "tools/probe/subcommands.h"

int tolvaren::probe::run_escape(int, char**) {
  std::fputs("tolvaren-probe escape: not built yet\n", stderr);
  return 2;
}
