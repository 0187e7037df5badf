/*
 * On POSIX the streams stay as they are; isatty decides terminal output.
 */
#include <unistd.h>

#include "cli/console.h"

namespace tolvaren::cli {

void prepare_standard_streams() {}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

int standard_input_fd() { return STDIN_FILENO; }

}  // namespace tolvaren::cli
