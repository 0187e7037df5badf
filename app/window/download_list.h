// The download list: one window for the batches of hits, with a row per hit (its title, its
// state and buttons to cancel it, retry it when it failed and open its folder) and the overall
// progress below; the menu key or a right click offers a row's actions too. A further batch
// adds its rows after the others (add_batch). The rows are a model (DownloadListModel) in a
// table view whose action column a delegate paints (RowActionsDelegate), so that opening a batch
// of 50,000 hits costs what its visible rows cost; each batch's own bookkeeping is built on a
// thread of its own meanwhile, and the batch starts once it is there. Each batch runs on its own
// threads (BatchDownload); their changes are coalesced (CoalescedStates) and shown at most once
// per kShowIntervalMs, on the GUI thread. Closing the window, or cancel_all_downloads when the
// main window closes, cancels every batch and keeps the .part files.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/window/coalesced_states.h"
#include "app/window/download_list_model.h"
#include "app/window/download_window.h"
#include "batch/batch_download.h"

class QLabel;
class QProgressBar;
class QTableView;

namespace tolvaren {

class RowActionsDelegate;

class DownloadListWindow : public QWidget, public DownloadWindow {
  Q_OBJECT
 public:
  // The table's columns.
  enum Column {
    kTitleColumn = DownloadListModel::kTitleColumn,
    kStateColumn = DownloadListModel::kStateColumn,
    kActionsColumn = DownloadListModel::kActionsColumn,
    kColumnCount = DownloadListModel::kColumnCount
  };
  // The batch's changes reach the rows at most this often.
  static constexpr int kShowIntervalMs = 100;

  // Starts `items` into settings.folder at once. `column_widths` (one per column, where valid)
  // come from the settings file; the widths are written back there when the window closes.
  DownloadListWindow(std::vector<BatchItem> items, BatchSettings settings, ResolveFunction resolve,
                     const std::vector<int>& column_widths, QWidget* parent = nullptr);
  ~DownloadListWindow() override;  // cancels the batch and waits for its threads

  // Adds `items`, downloaded into settings.folder, as rows after the others and starts them.
  // Does nothing once the list has stopped.
  void add_batch(std::vector<BatchItem> items, BatchSettings settings, ResolveFunction resolve);
  // False once the list has stopped (closed): a new batch then needs a new list.
  bool takes_batches() const { return !stopped_; }

  // Cancels the batches and waits for their threads; the rows keep their last state. A batch
  // still being built is never started.
  void stop();
  void stop_downloads() override { stop(); }

  QTableView* table() const { return table_; }
  DownloadListModel* model() const { return model_; }
  RowActionsDelegate* actions_delegate() const { return delegate_; }
  QProgressBar* overall() const { return overall_; }
  QLabel* summary() const { return summary_; }
  // The state text a row shows; empty for a row that does not exist.
  QString row_state_text(int row) const;
  // Where the button of `action` stands in `row` (the table's viewport coordinates).
  QRect action_rect(int row, RowAction action) const;
  // The state text of an item: "等待中", "解析中", "下载中 27% 1.2 MB/s 约 20 秒", "已保存",
  // "失败：REASON".
  static QString state_text(const ItemState& state) { return DownloadListModel::state_text(state); }
  // The first batch, running; nullptr until it is built (soon after the window) and after stop().
  BatchDownload* batch() const { return batches_.empty() ? nullptr : batches_.front()->batch.get(); }

  std::vector<int> column_widths() const;

 signals:
  // A row's state changed (on the GUI thread), after the row shows it.
  void row_changed(int row);
  // The window is closing; the batch is still there.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Shows the batch's changes since the last time, or waits until kShowIntervalMs have passed
  // since then.
  void show_changes_soon();
  void show_changes();
  // One batch of the list: its rows from first_row on.
  struct Part {
    Part(size_t first, size_t items, std::filesystem::path into)
        : first_row(first), folder(std::move(into)), changes(items) {}
    size_t first_row;
    std::filesystem::path folder;
    CoalescedStates changes;
    std::thread builder;                    // builds built, then hands it to the GUI thread
    std::unique_ptr<BatchDownload> built;   // read by the GUI thread only after joining builder
    std::unique_ptr<BatchDownload> batch;
  };
  // Takes the batch the builder thread of `part` made and starts it, unless the list has stopped.
  void start_built_batch(Part& part);
  // The part that holds `row`, and the row's index in its batch; nullptr when none does.
  Part* part_of(int row, size_t& index) const;
  void show_row_menu(const QPoint& at);  // `at` in the viewport
  void run_action(int row, RowAction action);
  void update_overall();

  QTableView* table_;
  DownloadListModel* model_;
  RowActionsDelegate* delegate_;
  QProgressBar* overall_;
  QLabel* summary_;
  QTimer show_timer_;
  QElapsedTimer since_shown_;
  bool stopped_ = false;
  std::vector<std::unique_ptr<Part>> batches_;  // in the order of their rows
};

}  // namespace tolvaren
