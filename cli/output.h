// Standard output's failures. A full disk or a broken device ends the run with a message and
// exit code 1; a reader that closed the pipe (EPIPE, as `| head` does) ends it quietly.
#pragma once

#include <optional>

#include "cli/cli.h"

namespace tolvaren::cli {

// Flushes io.out. nullopt when everything written so far went out; else the run's exit code,
// with the failure on standard error unless the pipe was closed (kExitOutputClosed).
// REQUIRES: errno still tells the failed write (nothing that may fail ran since it).
std::optional<int> output_failure(Io& io);

// The same for a failure whose errno was taken at the failed write.
int output_failure_code(int error, Io& io);

}  // namespace tolvaren::cli
