// tolvaren-probe: runs one routine of the program's layers on standard input and output.
#include <cstdio>
#include <cstring>

#include "tools/probe/subcommands.h"

namespace {

// name must equal argv[1] exactly, and usage is printed as it stands in the help text.
struct Subcommand {
  const char* name;
  const char* usage;
  int (*run)(int argc, char** argv);
};

// The help lists subcommands in this order, and lookup stops at the first matching name.
constexpr Subcommand kSubcommands[] = {
    {"escape", "escape                       url_escape of standard input (GBK), no newline added",
     tolvaren::probe::run_escape},
    {"convert", "convert [SOURCE [TARGET [SKIP]]]  convert_charset of standard input "
                "(defaults UTF-8, GBK)",
     tolvaren::probe::run_convert},
    {"fetch", "fetch [--method N] [--post TEXT] [--cookies TEXT] [--headers TEXT] [--no-redirect]\n"
              "        [--proxy TEXT] [--max-body BYTES] [--fields] URL\n"
              "                               web_request; the body to standard output (exit 1 "
              "when empty);\n"
              "                               --fields: every field afterwards to standard error "
              "(tolvaren-probe fetch --help)",
     tolvaren::probe::run_fetch},
    {"hits", "hits --site HOST             the hits of a results page (UTF-8 on standard input): "
             "title TAB link, GBK",
     tolvaren::probe::run_hits},
    {"search", "search --site HOST KEYWORD   runs a search; prints row/status/message lines "
               "(UTF-8)",
     tolvaren::probe::run_search},
    {"resolve", "resolve --site HOST LINK     resolves a hit's download address; prints "
                "status/message lines (UTF-8)",
     tolvaren::probe::run_resolve},
};

void print_help(FILE* out) {
  std::fputs("usage: tolvaren-probe SUBCOMMAND [ARGS]\n\nsubcommands:\n", out);
  for (const Subcommand& s : kSubcommands) std::fprintf(out, "  %s\n", s.usage);
}

}  // namespace

int main(int argc, char** argv) {
  // With no subcommand, the help goes to standard error with exit 2. An explicit --help or -h
  // prints it to standard output with exit 0.
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    print_help(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Subcommand& s : kSubcommands) {
    // argv + 2 skips the program name and the subcommand. For example, "tolvaren-probe convert
    // UTF-8" calls run_convert with argc 1 and argv[0] "UTF-8".
    if (std::strcmp(argv[1], s.name) == 0) return s.run(argc - 2, argv + 2);
  }
  // An unknown name exits 2, like any usage error, after the help on standard error.
  std::fprintf(stderr, "tolvaren-probe: unknown subcommand '%s'\n", argv[1]);
  print_help(stderr);
  return 2;
}
