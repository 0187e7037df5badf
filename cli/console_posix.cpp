#include <unistd.h>

#include "cli/console.h"

namespace tolvaren::cli {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void prepare_standard_streams() {}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

int standard_input_fd() { return STDIN_FILENO; }

}  // namespace tolvaren::cli
