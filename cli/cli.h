// tolvaren-cli: search the site, resolve download addresses and download files from a terminal,
// with the same layers and worker steps as the window. Arguments and output are UTF-8 whatever
// the locale; the GBK conversions happen inside. The program is this library and a thin main,
// so that tests run it with their own streams.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "download/download_job.h"
#include "site/page_fetch.h"
#include "settings/config_path.h"

namespace tolvaren::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // something was not found, resolved or saved
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // Ctrl+C (main makes it 143 for SIGTERM)
// Standard output's reader closed the pipe: the run ends without a word, and main ends the
// process by SIGPIPE as other tools in a pipe end.
inline constexpr int kExitOutputClosed = 141;

struct Io {
  std::istream& in;  // standard input, when in_fd is -1
  std::ostream& out;
  std::ostream& err;
  bool err_is_terminal = false;  // live progress lines instead of one-line events
  // Standard input as a descriptor (the program's own, 0), read with poll(2) so that Ctrl+C
  // ends a wait for input; -1: read `in`.
  int in_fd = -1;
  // Turns true on Ctrl+C: running requests and downloads stop, .part files are kept.
  const std::atomic<bool>* interrupted = nullptr;
  EnvironmentLookup env = process_environment();
  // How long the site's pages and the downloads may take, and the downloads' retries. The
  // defaults are the window's; tests shorten them.
  PageFetchLimits page_limits{};
  DownloadSettings download_settings{};
};

// Runs the command line `arguments` (the program name first) and gives the exit code.
int run(const std::vector<std::string>& arguments, Io& io);

}  // namespace tolvaren::cli
