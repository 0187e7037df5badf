// The progress of tolvaren-cli's downloads on standard error: on a terminal a live line per
// running download (name, amount and percent, speed, time left) kept below the event lines;
// elsewhere one plain line per event. Thread-safe.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

#include "download/download_job.h"

namespace tolvaren::cli {

class ProgressBoard {
 public:
  ProgressBoard(std::ostream& err, bool live);

  // A download starts: its live line appears (live) or a "started" event (plain). Its id.
  int start(const std::string& name);
  void update(int id, const DownloadProgress& progress);  // live only; redrawn now and then
  void finish(int id);                                    // its live line goes
  // One line above the live lines (plain: just the line). Names and lines are printed as
  // one_line makes them: whatever they hold from the site shows inert.
  void event(const std::string& text);

 private:
  void redraw();  // requires mutex_
  void erase();   // requires mutex_

  std::mutex mutex_;
  std::ostream& err_;
  const bool live_;
  int next_id_ = 0;
  std::map<int, std::string> names_;
  std::map<int, std::string> lines_;
  int drawn_ = 0;  // live lines on the screen below the cursor's line start
  std::chrono::steady_clock::time_point last_draw_{};
};

}  // namespace tolvaren::cli
