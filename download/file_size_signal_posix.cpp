/*
 * Ignores SIGXFSZ with the C signal call, so oversized writes fail instead.
 */
#include "download/file_size_signal.h"

#include <csignal>

namespace tolvaren {

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tolvaren
