// Download settings for the fault cases: one retry after a short pause, and a stall time in the
// whole seconds the engine takes, so that a fault ends within a few seconds.
#pragma once

#include <chrono>

#include "download/download_job.h"

namespace tolvaren::testing {

inline DownloadSettings quick_download_settings(long stall_seconds = 1) {
  using namespace std::chrono_literals;
  DownloadSettings settings;
  settings.max_retries = 1;
  settings.first_retry_pause = 10ms;
  settings.connect_timeout_seconds = 2;
  settings.stall_seconds = stall_seconds;
  settings.progress_interval = 0ms;
  return settings;
}

}  // namespace tolvaren::testing
