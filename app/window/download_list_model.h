// The rows of the download list: each item's title, its state as a text ("等待中", "解析中",
// "下载中 27% 1.2 MB/s 约 20 秒", "已保存", "已存在", "失败：REASON") and which of its actions
// (cancel, retry, open the folder) apply, with running counts of the saved, already saved and
// failed items and of the done share, so that a change costs the same however long the list is.
// Each batch appends its items as rows after the earlier ones. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "batch/batch_download.h"

namespace tolvaren {

// What a row's buttons do.
enum class RowAction { cancel, retry, open_folder };
inline constexpr int kRowActionCount = 3;

class DownloadListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kTitleColumn, kStateColumn, kActionsColumn, kColumnCount };
  // data() of any column for this role: an int with bit (1 << RowAction) set for each action
  // that applies to the row now.
  static constexpr int kEnabledActionsRole = Qt::UserRole + 1;

  // Every item waiting. The items are shared, not copied: a list of 50,000 is shown at once.
  explicit DownloadListModel(std::shared_ptr<const std::vector<BatchItem>> items,
                             QObject* parent = nullptr);

  // Appends a further batch's items as waiting rows after the others.
  void append(std::shared_ptr<const std::vector<BatchItem>> items);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Shows each row's latest state; one dataChanged for the span of the changed rows. Indexes
  // out of range are skipped.
  void apply(const std::vector<std::pair<size_t, ItemState>>& changes);

  bool enabled(int row, RowAction action) const;
  int saved() const { return saved_; }                  // saved by this list
  int already_saved() const { return already_saved_; }  // the folder had them already
  int failed() const { return failed_; }
  // The batch's done share in thousandths: each saved or failed item counts whole, a download
  // of known size by its bytes. 1000 for an empty list.
  int done_thousandths() const;

  // The state text of an item.
  static QString state_text(const ItemState& state);
  // The latest state shown for `row` (a waiting state for a row out of range).
  const ItemState& row_state(int row) const;

 private:
  const ItemState& shown(size_t row) const;
  // The title column's text: the title, else the title its number found, else the number.
  QString title_text(size_t row) const;

  const BatchItem& item(size_t row) const;

  // Each batch's items (their titles, converted when shown) and the row of its first.
  struct Batch {
    size_t first_row;
    std::shared_ptr<const std::vector<BatchItem>> items;
  };
  std::vector<Batch> batches_;
  // Each row's state as shown; none while it waits, so that a long list costs little at first.
  std::vector<std::unique_ptr<ItemState>> states_;
  int saved_ = 0;
  int already_saved_ = 0;
  int failed_ = 0;
  std::int64_t done_sum_ = 0;  // the items' done shares, in thousandths
};

}  // namespace tolvaren
