// tolvaren-cli: the command-line program. Ctrl+C and SIGTERM ask the run to stop (a second one
// while it winds down is ignored like the first); the exit code is then 128 plus the signal's
// number. A reader that closes standard output's pipe ends the program by SIGPIPE, quietly.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>

#include "download/file_size_signal.h"
#include "cli/cli.h"

namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

void on_interrupt(int signal) {
  g_signal.store(signal);
  g_interrupted.store(true);
}

}  // namespace

int main(int argc, char** argv) {
  // Without SA_RESTART: a signal also ends a blocking open(2) of a FIFO that has no writer.
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed output ends in a write error (EPIPE), noticed where it happens, not a death in the
  // middle of a download; the run then ends by SIGPIPE below.
  signal(SIGPIPE, SIG_IGN);
  tolvaren::ignore_file_size_signal();

  tolvaren::cli::Io io{std::cin, std::cout, std::cerr};
  io.err_is_terminal = isatty(STDERR_FILENO) == 1;
  io.in_fd = STDIN_FILENO;
  io.interrupted = &g_interrupted;
  int code = tolvaren::cli::run(std::vector<std::string>(argv, argv + argc), io);
  std::cout.flush();
  if (code == tolvaren::cli::kExitOutputClosed) {
    std::cerr.flush();
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
  }
  if (code == tolvaren::cli::kExitInterrupted && g_signal.load() != 0) code = 128 + g_signal.load();
  return code;
}
