#include "cli/output.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace tolvaren::cli {

std::optional<int> output_failure(Io& io) {
  if (io.out.good()) io.out.flush();
  if (io.out.good()) return std::nullopt;
  return output_failure_code(errno, io);
}

int output_failure_code(int error, Io& io) {
  if (error == EPIPE) return kExitOutputClosed;
  io.err << "tolvaren-cli: cannot write to standard output: "
         << (error != 0 ? std::strerror(error) : "write error") << "\n";
  return kExitFailed;
}

}  // namespace tolvaren::cli
