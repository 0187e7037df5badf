// tolvaren-cli: the command-line program. Ctrl+C (and SIGTERM) ask the run to stop; a second
// Ctrl+C while it winds down is ignored like the first.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>

#include "download/file_size_signal.h"
#include "cli/cli.h"

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_interrupt(int) { g_interrupted.store(true); }

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed output ends in a write error, not a silent death
  tolvaren::ignore_file_size_signal();

  tolvaren::cli::Io io{std::cin, std::cout, std::cerr};
  io.err_is_terminal = isatty(STDERR_FILENO) == 1;
  io.interrupted = &g_interrupted;
  const int code = tolvaren::cli::run(std::vector<std::string>(argv, argv + argc), io);
  std::cout.flush();
  return code;
}
