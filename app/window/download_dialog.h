// DownloadDialog: the window of one download. It runs the DownloadJob steps on a thread of its
// own and shows their progress; the GUI thread only waits for a thread when the dialog closes,
// and cancelling makes that wait short.
#pragma once

#include <optional>

#include <QDialog>
#include <QString>

#include <memory>
#include <string>
#include <thread>

#include "app/window/download_window.h"
#include "download/download_job.h"
#include "download/folder_index.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tolvaren {

// The hit a download was resolved from (UTF-8): its title names the suggested file, and both go
// into the folder's index with the saved file.
struct DownloadOrigin {
  std::string title;
  std::string link;
};

class DownloadDialog : public QDialog, public DownloadWindow {
  Q_OBJECT

 public:
  // `address` is UTF-8. The dialog does nothing until start() or start_download_to(). With an
  // `origin`, the suggested name is built from its title (download_file_name), with the server's
  // name as the fallback. A saved file is recorded in its folder's index (tolvaren-index.csv).
  explicit DownloadDialog(std::string address, QWidget* parent = nullptr,
                          std::optional<DownloadOrigin> origin = std::nullopt);
  ~DownloadDialog() override;  // cancels and waits for the download thread

  // Reads the reply headers, asks where to save (in the Downloads folder, with the suggested
  // name preselected) and then downloads.
  void start();
  // Downloads to `path` without asking (a .part there is resumed).
  void start_download_to(const QString& path, bool replace_existing, int64_t expected_size = -1);
  // Cancels the running step and waits for its thread; a .part is kept. The dialog stays open.
  void cancel_download();
  void stop_downloads() override { cancel_download(); }

  bool is_running() const { return thread_.joinable() && running_; }
  QString saved_path() const { return saved_path_; }
  QLabel* status_label() const { return status_; }
  QLabel* amount_label() const { return amount_; }
  QProgressBar* progress_bar() const { return progress_; }
  QPushButton* cancel_button() const { return cancel_; }
  QPushButton* retry_button() const { return retry_; }

 signals:
  void save_location_asked();                   // the save dialog is open
  void download_ended(bool saved);              // a download step finished (saved or not)

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Esc and the Cancel button: cancel and close, keeping the .part

 private:
  void run_in_background(std::function<void()> step);
  void join_thread();
  void show_probe_result(const ProbeResult& probe);
  void ask_where_to_save(const ProbeResult& probe);
  void show_progress(const DownloadProgress& progress);
  void show_download_result(const DownloadResult& result, const IndexWriteResult& recorded);
  void show_failure(const QString& reason);
  void retry();
  void open_folder();

  std::string address_;
  std::optional<DownloadOrigin> origin_;
  std::shared_ptr<DownloadJob> job_;
  std::thread thread_;
  bool running_ = false;
  QString target_path_;
  bool replace_existing_ = false;
  int64_t expected_size_ = -1;
  QString saved_path_;

  QLabel* status_ = nullptr;
  QLabel* address_label_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* amount_ = nullptr;
  QLabel* rate_ = nullptr;
  QPushButton* open_folder_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace tolvaren
