// tolvaren-probe escape: url_escape of standard input, read as GBK bytes (nothing stripped;
// a Text ends at its first zero byte), written without a newline.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "text/escape.h"
#include "tools/probe/subcommands.h"

int tolvaren::probe::run_escape(int argc, char** /*argv*/) {
  if (argc != 0) {
    std::fputs("usage: tolvaren-probe escape < TEXT\n", stderr);
    return 2;
  }
  std::string input;
  char block[1 << 16];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "tolvaren-probe escape: cannot read standard input: %s\n",
                   std::strerror(errno));
      return 1;
    }
    input.append(block, static_cast<size_t>(n));
  }
  const Text escaped = url_escape(Text(std::move(input)));
  std::string_view out = escaped.view();
  while (!out.empty()) {
    const ssize_t n = write(STDOUT_FILENO, out.data(), out.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "tolvaren-probe escape: cannot write standard output: %s\n",
                   std::strerror(errno));
      return 1;
    }
    out.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}
