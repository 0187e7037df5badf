/*
 * Holds the download list's rows. Each batch's items are kept shared in batches_ together with the
 * row where they start, and each row's latest state sits in states_, left empty while the row
 * waits. apply() is the only way states enter: it moves the saved, already-saved and failed counts
 * and the done sum by the difference between the new state and the shown one, so totals never need
 * a pass over the list. data() and enabled() read the shown state. item() finds a row's batch by
 * binary search over first rows, which relies on append() adding batches in row order.
 */
#include "app/window/download_list_model.h"

#include <algorithm>
#include <cmath>

#include "app/window/from_utf8.h"
#include "download/progress_text.h"

namespace tolvaren {

namespace {

// The share of an item that is done, in thousandths.
int done_share(const ItemState& state) {
  // A finished item counts whole whatever its bytes, so a failed item still moves the overall bar
  // to its end. A download counts by bytes only when its total is known.
  switch (state.phase) {
    case ItemPhase::saved:
    case ItemPhase::already_saved:
    case ItemPhase::failed: return 1000;
    case ItemPhase::downloading:
      if (state.progress.total > 0) {
        const double share = static_cast<double>(state.progress.bytes_done) /
                             static_cast<double>(state.progress.total);
        // Clamped to 0..1 so a byte count above the total still gives at most 1000; e.g. 300 of
        // 1200 bytes gives 0.25, so 250.
        return static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * 1000));
      }
      return 0;
    default: return 0;
  }
}

// Saved, already saved and failed are the end phases; cancel is offered for every other phase.
bool finished(const ItemState& state) {
  return state.phase == ItemPhase::saved || state.phase == ItemPhase::failed ||
         state.phase == ItemPhase::already_saved;
}

int in_phase(const ItemState& state, ItemPhase phase) { return state.phase == phase ? 1 : 0; }

// A tool tip that the toolkit wraps (rich text), so that a long reason is read whole.
QString wrapped_tip(const QString& text) {
  return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

}  // namespace

QString DownloadListModel::state_text(const ItemState& state) {
  switch (state.phase) {
    case ItemPhase::waiting: return QStringLiteral("等待中");
    case ItemPhase::resolving:
      // The site's wait is appended only when the progress carries one; an empty optional shows
      // the phase alone.
      return state.progress.site_wait_seconds
                 ? QStringLiteral("解析中 ") + from_utf8(describe_site_wait(*state.progress.site_wait_seconds))
                 : QStringLiteral("解析中");
    case ItemPhase::downloading: {
      const std::string progress = describe_progress_briefly(state.progress);
      return progress.empty() ? QStringLiteral("下载中")
                              : QStringLiteral("下载中 ") + from_utf8(progress);
    }
    case ItemPhase::saved: return QStringLiteral("已保存");
    case ItemPhase::already_saved: return QStringLiteral("已存在");
    case ItemPhase::failed: return QStringLiteral("失败：") + from_utf8(state.reason);
  }
  // Reached only for a phase value outside the listed ones, which gives an empty text.
  return {};
}

DownloadListModel::DownloadListModel(std::shared_ptr<const std::vector<BatchItem>> items,
                                     QObject* parent)
    : QAbstractTableModel(parent), states_(items->size()) {
  batches_.push_back({0, std::move(items)});
}

void DownloadListModel::append(std::shared_ptr<const std::vector<BatchItem>> items) {
  // beginInsertRows needs first <= last, which an empty batch (last = first - 1) would not give.
  if (items->empty()) return;
  const size_t first = states_.size();
  // endInsertRows comes only after states_ has grown and batches_ holds the entry, so views query
  // the new rows only once they exist.
  beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(first + items->size() - 1));
  states_.resize(first + items->size());
  batches_.push_back({first, std::move(items)});
  endInsertRows();
}

// Requires row < rowCount(); batches_ is never empty because the constructor adds one. E.g. with
// batches at rows 0 and 50,000, row 50,003 gets past-the-end from upper_bound, prev gives the
// second batch, and the index is 3.
const BatchItem& DownloadListModel::item(size_t row) const {
  // The last batch whose first row is not after `row`.
  const auto after = std::upper_bound(batches_.begin(), batches_.end(), row,
                                      [](size_t r, const Batch& b) { return r < b.first_row; });
  const Batch& batch = *std::prev(after);
  return (*batch.items)[row - batch.first_row];
}

const ItemState& DownloadListModel::row_state(int row) const {
  // A default-constructed ItemState stands for any row outside the list.
  static const ItemState waiting;
  return row >= 0 && static_cast<size_t>(row) < states_.size() ? shown(static_cast<size_t>(row)) : waiting;
}

// Requires row < states_.size(); an empty slot reads as the default state.
const ItemState& DownloadListModel::shown(size_t row) const {
  static const ItemState waiting;
  return states_[row] ? *states_[row] : waiting;
}

QString DownloadListModel::title_text(size_t row) const {
  // An item looked up by its number shows the number until its hit is chosen, then that hit's
  // title.
  const BatchItem& item = this->item(row);
  if (!item.title.empty()) return from_utf8(item.title);
  const ItemState& state = shown(row);
  if (!state.title.empty()) return from_utf8(state.title);
  return from_utf8(item.number.empty() ? item.link : item.number);
}

int DownloadListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(states_.size());
}

int DownloadListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant DownloadListModel::data(const QModelIndex& index, int role) const {
  // Rows past the end give an empty variant before item() could be reached.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<size_t>(index.row());
  if (role == kEnabledActionsRole) {
    int bits = 0;
    // Bit positions follow RowAction's order. E.g. a failed row enables retry and open_folder,
    // giving 2 | 4 = 6; a waiting row enables cancel and open_folder, giving 1 | 4 = 5.
    for (RowAction action : {RowAction::cancel, RowAction::retry, RowAction::open_folder}) {
      if (enabled(index.row(), action)) bits |= 1 << static_cast<int>(action);
    }
    return bits;
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    // The tool tip repeats the same text as rich text, so the view wraps a long title or reason.
    case kTitleColumn: return role == Qt::DisplayRole ? title_text(row) : wrapped_tip(title_text(row));
    case kStateColumn:
      return role == Qt::DisplayRole ? state_text(shown(row)) : wrapped_tip(state_text(shown(row)));
    default: return {};
  }
}

QVariant DownloadListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Vertical headers and other roles fall back to the base model's defaults.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  switch (section) {
    case kTitleColumn: return QStringLiteral("标题");
    case kStateColumn: return QStringLiteral("状态");
    case kActionsColumn: return QStringLiteral("操作");
    default: return {};
  }
}

bool DownloadListModel::enabled(int row, RowAction action) const {
  if (row < 0 || row >= rowCount()) return false;
  const ItemState& state = shown(static_cast<size_t>(row));
  switch (action) {
    case RowAction::cancel: return !finished(state);
    case RowAction::retry: return state.phase == ItemPhase::failed;
    // Opening the folder applies in every phase.
    case RowAction::open_folder: return true;
  }
  return false;
}

int DownloadListModel::done_thousandths() const {
  // An empty list counts as done, which also keeps the division below from dividing by zero. E.g.
  // three rows with shares 1000, 250 and 0 sum to 1250, giving 416.
  if (states_.empty()) return 1000;
  return static_cast<int>(done_sum_ / static_cast<std::int64_t>(states_.size()));
}

void DownloadListModel::apply(const std::vector<std::pair<size_t, ItemState>>& changes) {
  size_t first = states_.size();
  size_t last = 0;
  for (const auto& [row, state] : changes) {
    if (row >= states_.size()) continue;
    // The old state is read before it is overwritten, so each counter moves by new minus old. E.g.
    // a row going from downloading at 250 to failed adds 1 to failed_ and 750 to done_sum_.
    const ItemState& before = shown(row);
    saved_ += in_phase(state, ItemPhase::saved) - in_phase(before, ItemPhase::saved);
    already_saved_ +=
        in_phase(state, ItemPhase::already_saved) - in_phase(before, ItemPhase::already_saved);
    failed_ += (state.phase == ItemPhase::failed) - (before.phase == ItemPhase::failed);
    done_sum_ += done_share(state) - done_share(before);
    // An existing state is assigned in place; a waiting row gets its first allocation here.
    if (states_[row]) {
      *states_[row] = state;
    } else {
      states_[row] = std::make_unique<ItemState>(state);
    }
    first = std::min(first, row);
    last = std::max(last, row);
  }
  // first stays above last only when no change was in range, and then no signal is sent.
  if (first > last) return;
  // One signal covers every row from the lowest changed to the highest, unchanged rows between
  // them included. It spans all columns, so the painted action column refreshes too.
  emit dataChanged(index(static_cast<int>(first), kTitleColumn),
                   index(static_cast<int>(last), kActionsColumn));
}

}  // namespace tolvaren
