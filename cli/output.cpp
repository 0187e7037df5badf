/*
 * Turns a failed write to standard output into the run's exit code, and states the reason unless
 * the reader closed the pipe.
 */
#include "cli/output.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/messages.h"
#include "cli/system_error_words.h"

namespace tolvaren::cli {

std::optional<int> output_failure(Io& io) {
  if (io.out.good()) io.out.flush();
  if (io.out.good()) return std::nullopt;
  return output_failure_code(errno, io);
}

int output_failure_code(int error, Io& io) {
  if (error == EPIPE) return kExitOutputClosed;
  io.err << "tolvaren-cli: "
         << fill(_("cannot write to standard output: %1"),
                 {error != 0 ? system_error_words(error) : _("write error")})
         << "\n";
  return kExitFailed;
}

}  // namespace tolvaren::cli
