#include "app/window/download_list.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <set>

#include "download/progress_text.h"
#include "app/window/gui_hand_over.h"

namespace tolvaren {

namespace {

std::set<DownloadListWindow*>& open_windows() {
  static std::set<DownloadListWindow*> windows;
  return windows;
}

constexpr int kDefaultWidths[DownloadListWindow::kColumnCount] = {290, 220, 190};

QString from_utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The share of an item that is done, 0 to 1.
double done_share(const ItemState& state) {
  switch (state.phase) {
    case ItemPhase::saved:
    case ItemPhase::failed: return 1.0;
    case ItemPhase::downloading:
      if (state.progress.total > 0) {
        return std::clamp(static_cast<double>(state.progress.bytes_done) /
                              static_cast<double>(state.progress.total),
                          0.0, 1.0);
      }
      return 0.0;
    default: return 0.0;
  }
}

}  // namespace

QString DownloadListWindow::state_text(const ItemState& state) {
  switch (state.phase) {
    case ItemPhase::waiting: return QStringLiteral("等待中");
    case ItemPhase::resolving: return QStringLiteral("解析中");
    case ItemPhase::downloading: {
      QString text = QStringLiteral("下载中");
      const DownloadProgress& p = state.progress;
      if (p.total > 0) {
        const auto percent = static_cast<int>(std::floor(100.0 * static_cast<double>(p.bytes_done) /
                                                         static_cast<double>(p.total)));
        text += QStringLiteral(" %1%").arg(std::clamp(percent, 0, 100));
      }
      if (p.bytes_per_second > 0) {
        text += QLatin1Char(' ') + from_utf8(format_bytes(static_cast<int64_t>(p.bytes_per_second))) +
                QStringLiteral("/s");
      }
      if (p.seconds_left) {
        const std::string left = format_time_left(*p.seconds_left);
        if (!left.empty()) text += QLatin1Char(' ') + from_utf8(left);
      }
      return text;
    }
    case ItemPhase::saved: return QStringLiteral("已保存");
    case ItemPhase::failed: return QStringLiteral("失败：") + from_utf8(state.reason);
  }
  return {};
}

DownloadListWindow::DownloadListWindow(std::vector<BatchItem> items, BatchSettings settings,
                                       ResolveFunction resolve,
                                       const std::vector<int>& column_widths, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(settings.folder) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("下载列表"));
  resize(800, 360);

  table_ = new QTableWidget(static_cast<int>(items.size()), kColumnCount, this);
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("标题"), QStringLiteral("状态"), QStringLiteral("操作")});
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setWordWrap(false);
  for (int c = 0; c < kColumnCount; ++c) {
    const int width = c < static_cast<int>(column_widths.size()) && column_widths[c] >= 20 &&
                              column_widths[c] <= 4000
                          ? column_widths[c]
                          : kDefaultWidths[c];
    table_->setColumnWidth(c, width);
  }
  states_.resize(items.size());
  for (int row = 0; row < static_cast<int>(items.size()); ++row) {
    table_->setItem(row, kTitleColumn, new QTableWidgetItem(from_utf8(items[row].title)));
    table_->setItem(row, kStateColumn, new QTableWidgetItem(state_text(states_[row])));
    auto* actions = new QWidget(table_);
    auto* layout = new QHBoxLayout(actions);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    auto* cancel = new QPushButton(QStringLiteral("取消"), actions);
    auto* retry = new QPushButton(QStringLiteral("重试"), actions);
    auto* open = new QPushButton(QStringLiteral("打开文件夹"), actions);
    cancel->setObjectName(QStringLiteral("cancel"));
    retry->setObjectName(QStringLiteral("retry"));
    open->setObjectName(QStringLiteral("open_folder"));
    retry->setEnabled(false);
    for (QPushButton* button : {cancel, retry, open}) {
      button->setAutoDefault(false);
      layout->addWidget(button);
    }
    layout->addStretch();
    // The buttons fit whatever the font, also under a narrower width kept from an earlier list.
    if (actions->sizeHint().width() > table_->columnWidth(kActionsColumn)) {
      table_->setColumnWidth(kActionsColumn, actions->sizeHint().width());
    }
    connect(cancel, &QPushButton::clicked, this, [this, row] {
      if (batch_) batch_->cancel(static_cast<size_t>(row));
    });
    connect(retry, &QPushButton::clicked, this, [this, row] {
      if (batch_) batch_->retry(static_cast<size_t>(row));
    });
    connect(open, &QPushButton::clicked, this, [this] {
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder_.string())));
    });
    table_->setCellWidget(row, kActionsColumn, actions);
  }
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 14);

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

  open_windows().insert(this);
  batch_ = std::make_unique<BatchDownload>(
      std::move(items), std::move(settings), std::move(resolve),
      [this](size_t index, const ItemState& state) {
        queue_on_gui_thread(
            this, [this, row = static_cast<int>(index), state] { show_state(row, state); },
            Qt::QueuedConnection);
      });
  batch_->start();
}

DownloadListWindow::~DownloadListWindow() {
  open_windows().erase(this);
  batch_.reset();
}

void DownloadListWindow::stop() { batch_.reset(); }

std::vector<int> DownloadListWindow::column_widths() const {
  std::vector<int> widths;
  for (int c = 0; c < kColumnCount; ++c) widths.push_back(table_->columnWidth(c));
  return widths;
}

void DownloadListWindow::closeEvent(QCloseEvent* event) {
  emit closing();
  stop();
  QWidget::closeEvent(event);
}

void DownloadListWindow::show_state(int row, const ItemState& state) {
  if (row < 0 || row >= static_cast<int>(states_.size())) return;
  states_[row] = state;
  table_->item(row, kStateColumn)->setText(state_text(state));
  table_->item(row, kStateColumn)->setToolTip(state_text(state));
  if (QWidget* actions = table_->cellWidget(row, kActionsColumn)) {
    const bool running = state.phase != ItemPhase::saved && state.phase != ItemPhase::failed;
    actions->findChild<QPushButton*>(QStringLiteral("cancel"))->setEnabled(running);
    actions->findChild<QPushButton*>(QStringLiteral("retry"))
        ->setEnabled(state.phase == ItemPhase::failed);
  }
  update_overall();
  emit row_changed(row);
}

void DownloadListWindow::update_overall() {
  double done = 0;
  int saved = 0, failed = 0;
  for (const ItemState& state : states_) {
    done += done_share(state);
    if (state.phase == ItemPhase::saved) ++saved;
    if (state.phase == ItemPhase::failed) ++failed;
  }
  const double share = states_.empty() ? 1.0 : done / static_cast<double>(states_.size());
  overall_->setValue(static_cast<int>(std::lround(share * 1000)));
  summary_->setText(QStringLiteral("已保存 %1 / %2，失败 %3")
                        .arg(saved)
                        .arg(static_cast<int>(states_.size()))
                        .arg(failed));
}

void cancel_all_batches() {
  const std::set<DownloadListWindow*> windows = open_windows();
  for (DownloadListWindow* window : windows) window->stop();
  for (DownloadListWindow* window : windows) window->close();
}

}  // namespace tolvaren
