// The 查新 dialog: the standards of a folder's index, each looked up on the site as
// `tolvaren-cli outdated` does, several at once on a thread of the dialog's own, and listed as
// the look-ups finish (编号, 已有版本, 网站最新版本, 状态), with the progress below and a cancel.
// "下载新版" asks for the newer editions to be downloaded (download_newer_requested); the caller
// hands them to the download list.
#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "batch/batch_download.h"
#include "collection/outdated_check.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tolvaren {

class OutdatedDialog : public QDialog {
  Q_OBJECT

 public:
  enum Column { kNumberColumn, kSavedColumn, kSiteColumn, kStateColumn, kColumnCount };

  static constexpr const char* kTitle = "查新";
  static constexpr const char* kReadingText = "正在读取文件夹的索引…";
  static constexpr const char* kDownloadText = "下载新版";
  static constexpr const char* kCancelText = "取消";
  static constexpr const char* kCloseText = "关闭";
  static constexpr const char* kWaitingText = "查询中…";
  static constexpr const char* kCurrentText = "现行";
  static constexpr const char* kNewerText = "有新版";
  static constexpr const char* kGoneText = "网站上已没有";
  static constexpr const char* kFailedText = "查询失败";
  static constexpr const char* kCancelledText = "已取消";

  // Starts reading the index of `folder` and the look-ups at once; `settings.cancel` is the
  // dialog's own.
  OutdatedDialog(std::filesystem::path folder, OutdatedSettings settings, QWidget* parent = nullptr);
  ~OutdatedDialog() override;  // cancels the look-ups and waits for them

  QTableWidget* table() const { return table_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* summary() const { return summary_; }
  QPushButton* download_button() const { return download_; }
  QPushButton* cancel_button() const { return cancel_; }
  const std::filesystem::path& folder() const { return folder_; }
  // True once every look-up has finished (or was cancelled).
  bool finished() const { return finished_; }

  // A newer edition to download, and the files in force that it replaces.
  struct Newer {
    BatchItem item;                // its title, link and number (UTF-8)
    std::vector<SavedFile> replaces;
  };
  std::vector<Newer> newer() const;

  // Stops the look-ups still running; they show as cancelled.
  void cancel();

 signals:
  void download_newer_requested();

 protected:
  void reject() override;

 private:
  void show_held(std::vector<HeldStandard> held);
  void show_check(size_t index, const EditionCheck& check);
  void show_done();

  const std::filesystem::path folder_;
  OutdatedSettings settings_;
  QTableWidget* table_;
  QProgressBar* progress_;
  QLabel* summary_;
  QPushButton* download_;
  QPushButton* cancel_;
  std::vector<HeldStandard> held_;
  std::vector<std::optional<EditionCheck>> checks_;
  bool finished_ = false;
  std::atomic<bool> cancelled_{false};
  std::thread worker_;
};

// The words of a failed look-up in the dialog, e.g. "结果页面不完整".
QString lookup_failure_text(const StandardNumber& held, const EditionCheck& check);

}  // namespace tolvaren
