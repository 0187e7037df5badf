// Placeholder until the layer behind this subcommand exists.
#include <cstdio>

#include "tools/probe/subcommands.h"

int tolvaren::probe::run_convert(int, char**) {
  std::fputs("tolvaren-probe convert: not built yet\n", stderr);
  return 2;
}
