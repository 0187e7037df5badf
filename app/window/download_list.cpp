/*
 * Shows one or more batch downloads in a single table window. Each added batch becomes a Part,
 * which holds the first table row of its items, a builder thread that constructs its BatchDownload
 * off the GUI thread, and a CoalescedStates buffer. Workers put item states into that buffer and,
 * on the first change, queue show_changes_soon; that schedules show_changes at most once per
 * kShowIntervalMs to merge every part's changes into the model. Actions from the row buttons or
 * the context menu are mapped back to a part and item index through part_of. stop() joins the
 * builders and destroys the batches, whose callbacks capture this.
 */
#include "app/window/download_list.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/window/from_utf8.h"
#include "app/window/gui_hand_over.h"
#include "app/window/row_actions_delegate.h"
#include "files/file_system.h"

namespace tolvaren {

namespace {

constexpr int kDefaultWidths[DownloadListWindow::kColumnCount] = {290, 220, 190};

}  // namespace

DownloadListWindow::DownloadListWindow(std::vector<BatchItem> items, BatchSettings settings,
                                       ResolveFunction resolve,
                                       const std::vector<int>& column_widths, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("下载列表"));
  resize(800, 360);

  table_ = new QTableView(this);
  // Fixed row heights, set before the rows come: the view never measures them, however many.
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 14);
  // The model starts empty; add_batch appends the first batch's items the same way as any later
  // batch.
  model_ = new DownloadListModel(std::make_shared<const std::vector<BatchItem>>(), this);
  table_->setModel(model_);
  delegate_ = new RowActionsDelegate(table_);
  table_->setItemDelegateForColumn(kActionsColumn, delegate_);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  for (int c = 0; c < kColumnCount; ++c) {
    // A saved width is used only within 20..4000 pixels; a saved 10, or a missing entry, falls
    // back to kDefaultWidths.
    const int width = c < static_cast<int>(column_widths.size()) && column_widths[c] >= 20 &&
                              column_widths[c] <= 4000
                          ? column_widths[c]
                          : kDefaultWidths[c];
    table_->setColumnWidth(c, width);
  }
  // The buttons fit whatever the font, also under a narrower width kept from an earlier list.
  table_->setColumnWidth(kActionsColumn,
                         std::max(table_->columnWidth(kActionsColumn), delegate_->buttons_width()));
  connect(delegate_, &RowActionsDelegate::action_clicked, this, &DownloadListWindow::run_action);
  // The same actions from the keyboard: the menu key (or a right click) offers them for the row.
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table_, &QWidget::customContextMenuRequested, this, &DownloadListWindow::show_row_menu);

  overall_ = new QProgressBar(this);
  overall_->setRange(0, 1000);
  overall_->setValue(0);
  overall_->setTextVisible(false);
  summary_ = new QLabel(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(overall_, 1);
  bottom->addWidget(summary_);
  layout->addLayout(bottom);
  update_overall();

  // Only show_changes_soon starts the single-shot timer; since_shown_ measures the time since the
  // last show, so the first change after a pause can show at once.
  show_timer_.setSingleShot(true);
  connect(&show_timer_, &QTimer::timeout, this, &DownloadListWindow::show_changes);
  since_shown_.start();
  add_batch(std::move(items), std::move(settings), std::move(resolve));
}

DownloadListWindow::~DownloadListWindow() { stop(); }

void DownloadListWindow::add_batch(std::vector<BatchItem> items, BatchSettings settings,
                                   ResolveFunction resolve) {
  // After stop, a batch added later is dropped and nothing new starts.
  if (stopped_) return;
  const auto shared_items = std::make_shared<const std::vector<BatchItem>>(std::move(items));
  // The new part's rows follow the existing ones: its first row is the row count before appending,
  // for example 40 after a 40-item batch.
  auto part = std::make_unique<Part>(static_cast<size_t>(model_->rowCount()), shared_items->size(),
                                     settings.folder);
  model_->append(shared_items);
  Part* const added = part.get();
  // Parts are held by unique_ptr, so the Part address captured by the thread and the callbacks
  // stays fixed as batches_ grows.
  batches_.push_back(std::move(part));
  update_overall();
  // The batch copies the items and sets up a slot for each: for a long list that takes longer
  // than the GUI thread may stall, so a thread of its own does it.
  added->builder = std::thread([this, added, shared_items, settings = std::move(settings),
                                resolve = std::move(resolve)]() mutable {
    // built is written on the builder thread and read on the GUI thread only after
    // start_built_batch has joined this thread.
    added->built = std::make_unique<BatchDownload>(
        std::vector<BatchItem>(*shared_items), std::move(settings), std::move(resolve),
        [this, added](size_t index, const ItemState& state) {
          // One hand-over per interval, however many items change meanwhile.
          if (added->changes.put(index, state)) {
            queue_on_gui_thread(this, [this] { show_changes_soon(); }, Qt::QueuedConnection);
          }
        });
    // Queued so that the batch starts on the GUI thread, which first joins this builder.
    queue_on_gui_thread(this, [this, added] { start_built_batch(*added); }, Qt::QueuedConnection);
  });
}

void DownloadListWindow::start_built_batch(Part& part) {
  if (part.builder.joinable()) part.builder.join();
  // No batch starts after stop, or when no batch was built; actions use batch only once it has
  // been moved here.
  if (stopped_ || !part.built) return;
  part.batch = std::move(part.built);
  part.batch->start();
}

void DownloadListWindow::stop() {
  stopped_ = true;
  // All builders are joined before resetting, so no thread still writes built. A start_built_batch
  // still in the queue then finds stopped_ and does nothing.
  for (const auto& part : batches_) {
    if (part->builder.joinable()) part->builder.join();
    part->built.reset();
    part->batch.reset();
  }
}

// Parts are stored in row order, so the last part whose first_row is not past the row owns it.
// With parts at rows 0 and 40, row 45 gives the second part and index 5.
DownloadListWindow::Part* DownloadListWindow::part_of(int row, size_t& index) const {
  if (row < 0) return nullptr;
  const auto at = static_cast<size_t>(row);
  for (auto it = batches_.rbegin(); it != batches_.rend(); ++it) {
    if ((*it)->first_row <= at) {
      index = at - (*it)->first_row;
      return it->get();
    }
  }
  return nullptr;
}

std::vector<int> DownloadListWindow::column_widths() const {
  std::vector<int> widths;
  for (int c = 0; c < kColumnCount; ++c) widths.push_back(table_->columnWidth(c));
  return widths;
}

QString DownloadListWindow::row_state_text(int row) const {
  return model_->data(model_->index(row, kStateColumn)).toString();
}

QRect DownloadListWindow::action_rect(int row, RowAction action) const {
  return delegate_->button_rect(table_->visualRect(model_->index(row, kActionsColumn)), action);
}

void DownloadListWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  stop();
  QWidget::closeEvent(event);
}

void DownloadListWindow::show_changes_soon() {
  if (show_timer_.isActive()) return;
  // Waits out whatever is left of the interval since the last show, clamped to 0..kShowIntervalMs;
  // with 50 ms elapsed of a 200 ms interval, it would wait 150 ms.
  show_timer_.start(static_cast<int>(std::clamp<qint64>(kShowIntervalMs - since_shown_.elapsed(), 0,
                                                        kShowIntervalMs)));
}

void DownloadListWindow::show_changes() {
  std::vector<std::pair<size_t, ItemState>> changes;
  for (const auto& part : batches_) {
    // Each part's item indices become table rows by adding that part's first_row.
    for (auto& [index, state] : part->changes.take()) {
      changes.emplace_back(part->first_row + index, std::move(state));
    }
  }
  // Restarted even when nothing is shown, so the next interval counts from this check.
  since_shown_.restart();
  if (changes.empty()) return;
  model_->apply(changes);
  update_overall();
  // row_changed is emitted for each changed row, after the model and the summary have been
  // updated.
  for (const auto& change : changes) emit row_changed(static_cast<int>(change.first));
}

void DownloadListWindow::show_row_menu(const QPoint& at) {
  const QModelIndex index = table_->indexAt(at);
  // A click off the rows falls back to the current row; when there is no current row, no menu is
  // shown.
  const int row = index.isValid() ? index.row() : table_->currentIndex().row();
  if (row < 0) return;
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (RowAction action : {RowAction::cancel, RowAction::retry, RowAction::open_folder}) {
    // Every action is listed, and each one is disabled where the model says it does not apply to
    // the row.
    menu->addAction(RowActionsDelegate::caption(action), this,
                    [this, row, action] { run_action(row, action); })
        ->setEnabled(model_->enabled(row, action));
  }
  menu->popup(table_->viewport()->mapToGlobal(at));
}

void DownloadListWindow::run_action(int row, RowAction action) {
  // Checked again here, because a menu or button click can arrive after the row's state has
  // changed.
  if (!model_->enabled(row, action)) return;
  size_t index = 0;
  Part* const part = part_of(row, index);
  if (part == nullptr) return;
  switch (action) {
    case RowAction::cancel:
      // Until the part's built batch has started, cancel and retry do nothing for the row.
      if (part->batch) part->batch->cancel(index);
      break;
    case RowAction::retry:
      if (part->batch) part->batch->retry(index);
      break;
    case RowAction::open_folder:
      QDesktopServices::openUrl(QUrl::fromLocalFile(from_utf8(utf8_of(part->folder))));
      break;
  }
}

void DownloadListWindow::update_overall() {
  // Already-present files appear only when there are some. For example, 3 saved, 2 present, 10
  // rows and 1 failure read 已保存 3，已存在 2 / 10，失败 1.
  overall_->setValue(model_->done_thousandths());
  // Files the folder had already are counted apart: they were not saved by this list.
  const QString kept = model_->already_saved() > 0
                           ? QStringLiteral("，已存在 %1").arg(model_->already_saved())
                           : QString();
  summary_->setText(QStringLiteral("已保存 %1%2 / %3，失败 %4")
                        .arg(model_->saved())
                        .arg(kept)
                        .arg(model_->rowCount())
                        .arg(model_->failed()));
}

}  // namespace tolvaren
