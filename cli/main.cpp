// tolvaren-cli: the command-line program. Ctrl+C (and SIGTERM, or closing the console on
// Windows) asks the run to stop (a second one while it winds down is ignored like the first);
// the exit code is then 128 plus the signal's number. A reader that closes standard output's
// pipe ends the program by SIGPIPE, quietly.
#include <atomic>
#include <iostream>

#include "cli/cli.h"
#include "cli/console.h"
#include "cli/interrupt_signal.h"
#include "download/file_size_signal.h"
#include "settings/process_arguments.h"

namespace {

std::atomic<bool> g_interrupted{false};

}  // namespace

int main(int argc, char** argv) {
  tolvaren::cli::watch_for_interrupts(g_interrupted);
  tolvaren::ignore_file_size_signal();
  tolvaren::cli::prepare_standard_streams();

  tolvaren::cli::Io io{std::cin, std::cout, std::cerr};
  io.err_is_terminal = tolvaren::cli::standard_error_is_terminal();
  io.in_fd = tolvaren::cli::standard_input_fd();
  io.interrupted = &g_interrupted;
  int code = tolvaren::cli::run(tolvaren::process_arguments(argc, argv), io);
  std::cout.flush();
  if (code == tolvaren::cli::kExitOutputClosed) {
    std::cerr.flush();
    tolvaren::cli::end_for_closed_output();
  }
  if (code == tolvaren::cli::kExitInterrupted) code = tolvaren::cli::exit_code_after_interrupt(code);
  return code;
}
