// What the windows that download on threads of their own (the download dialog, the download
// list) offer the main window: cancel_all_downloads (open_download_dialog.h) finds them among the
// top-level windows by this interface and stops them when the main window closes.
#pragma once

namespace tolvaren {

class DownloadWindow {
 public:
  // Cancels the window's downloads, keeping their .part files, and returns when its threads
  // have stopped. The window stays open. GUI thread only.
  virtual void stop_downloads() = 0;

 protected:
  ~DownloadWindow() = default;
};

}  // namespace tolvaren
