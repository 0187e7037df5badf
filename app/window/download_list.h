// The download list: one window per batch of hits, with a row per hit (its title, its state and
// buttons to cancel it, retry it when it failed and open its folder) and the batch's overall
// progress below. The batch runs on its own threads (BatchDownload); its changes reach the
// window through queue_on_gui_thread. Closing the window, or cancel_all_batches when the main
// window closes, cancels the batch and keeps the .part files.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "batch/batch_download.h"

class QLabel;
class QProgressBar;
class QTableWidget;

namespace tolvaren {

class DownloadListWindow : public QWidget {
  Q_OBJECT
 public:
  // The table's columns.
  enum Column { kTitleColumn, kStateColumn, kActionsColumn, kColumnCount };

  // Starts `items` into settings.folder at once. `column_widths` (one per column, where valid)
  // come from the settings file; the widths are written back there when the window closes.
  DownloadListWindow(std::vector<BatchItem> items, BatchSettings settings, ResolveFunction resolve,
                     const std::vector<int>& column_widths, QWidget* parent = nullptr);
  ~DownloadListWindow() override;  // cancels the batch and waits for its threads

  // Cancels the batch and waits for its threads; the rows keep their last state.
  void stop();

  QTableWidget* table() const { return table_; }
  QProgressBar* overall() const { return overall_; }
  // The state text of a row: "等待中", "解析中", "下载中 27% 1.2 MB/s 约 20 秒", "已保存",
  // "失败：REASON".
  static QString state_text(const ItemState& state);
  BatchDownload* batch() const { return batch_.get(); }

  std::vector<int> column_widths() const;

 signals:
  // A row's state changed (on the GUI thread), after the row shows it.
  void row_changed(int row);
  // The window is closing; the batch is still there.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void show_state(int row, const ItemState& state);
  void update_overall();

  QTableWidget* table_;
  QProgressBar* overall_;
  QLabel* summary_;
  std::vector<ItemState> states_;
  std::filesystem::path folder_;
  std::unique_ptr<BatchDownload> batch_;
};

// Cancels every running batch and keeps their .part files, then closes their windows; the main
// window calls it when it closes. Requires the GUI thread; returns when the threads have stopped.
void cancel_all_batches();

}  // namespace tolvaren
