/*
 * Lists the standards held in a folder's index and checks each one's edition on the site without
 * blocking the window. A worker thread reads the index and then runs the edition checks. It passes
 * the held list, each check with its index, and the end to the GUI thread as queued calls, which
 * run in that order, so show_held has sized the table and checks_ before any show_check.
 * cancelled_ is shared with the checks through settings_.cancel, and newer() reads what the checks
 * found.
 */
#include "app/window/outdated_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/texts.h"
#include "app/window/from_utf8.h"
#include "app/window/gui_hand_over.h"
#include "files/file_system.h"
#include "text/charset.h"

namespace tolvaren {

namespace {

// Drops the edition, so the number column shows only the code and number, while the saved column
// shows the full normalised number.
QString code_and_number(const StandardNumber& number) {
  return from_utf8(StandardNumber{number.code, number.number, std::nullopt}.normalised());
}

}  // namespace

QString lookup_failure_text(const StandardNumber& held, const EditionCheck& check) {
  const QString failed = QString::fromUtf8(OutdatedDialog::kFailedText) + QStringLiteral("：");
  switch (check.ending) {
    case TransferEnd::cut_off: return failed + QStringLiteral("结果页面不完整");
    // A cancelled look-up shows only the cancelled text, without the failure prefix.
    case TransferEnd::cancelled: return QString::fromUtf8(OutdatedDialog::kCancelledText);
    default: break;
  }
  return failed + from_utf8(texts::number_lookup_reason(held, check.hits_searched, check.ending));
}

OutdatedDialog::OutdatedDialog(std::filesystem::path folder, OutdatedSettings settings, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), settings_(std::move(settings)) {
  setWindowTitle(QString::fromUtf8(kTitle));
  auto* layout = new QVBoxLayout(this);
  auto* where = new QLabel(from_utf8(utf8_of(folder_)), this);
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(where);
  table_ = new QTableWidget(0, kColumnCount, this);
  table_->setWordWrap(false);
  table_->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("已有版本"), QStringLiteral("网站最新版本"),
                                     QStringLiteral("状态")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 0);  // busy until the index is read
  layout->addWidget(progress_);
  summary_ = new QLabel(QString::fromUtf8(kReadingText), this);
  layout->addWidget(summary_);
  auto* buttons = new QDialogButtonBox(this);
  download_ = buttons->addButton(QString::fromUtf8(kDownloadText), QDialogButtonBox::AcceptRole);
  download_->setEnabled(false);
  cancel_ = buttons->addButton(QString::fromUtf8(kCancelText), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(download_, &QPushButton::clicked, this, [this] {
    emit download_newer_requested();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &OutdatedDialog::reject);
  resize(720, 420);

  // Set before the thread starts, because the worker hands settings_ to the checks and they read
  // the flag through it.
  settings_.cancel = &cancelled_;
  // Everything that touches the folder or the site runs here, off the GUI thread; what it finds
  // comes back to the dialog as queued calls, which Qt drops once the dialog is gone.
  worker_ = std::thread([this] {
    std::vector<HeldStandard> held = held_standards(read_folder_index(folder_), folder_);
    // A copy for the checks, since held itself is moved into the queued call.
    const std::vector<HeldStandard> looked_up = held;
    queue_on_gui_thread(this, [this, held = std::move(held)] { show_held(held); }, Qt::QueuedConnection);
    check_editions(looked_up, settings_, [this](size_t index, const EditionCheck& check) {
      queue_on_gui_thread(this, [this, index, check] { show_check(index, check); }, Qt::QueuedConnection);
    });
    queue_on_gui_thread(this, [this] { show_done(); }, Qt::QueuedConnection);
  });
}

OutdatedDialog::~OutdatedDialog() {
  cancelled_.store(true);
  // The worker uses this dialog's members, so it must have returned before they are destroyed;
  // setting the flag first lets the running checks end early.
  if (worker_.joinable()) worker_.join();
}

void OutdatedDialog::cancel() { cancelled_.store(true); }

void OutdatedDialog::reject() {
  // Closing only asks the checks to stop; the destructor waits for the thread.
  cancel();
  QDialog::reject();
}

void OutdatedDialog::show_held(std::vector<HeldStandard> held) {
  held_ = std::move(held);
  checks_.assign(held_.size(), std::nullopt);
  table_->setRowCount(static_cast<int>(held_.size()));
  for (size_t i = 0; i < held_.size(); ++i) {
    const int row = static_cast<int>(i);
    table_->setItem(row, kNumberColumn, new QTableWidgetItem(code_and_number(held_[i].number)));
    table_->setItem(row, kSavedColumn, new QTableWidgetItem(from_utf8(held_[i].number.normalised())));
    table_->setItem(row, kSiteColumn, new QTableWidgetItem());
    table_->setItem(row, kStateColumn, new QTableWidgetItem(QString::fromUtf8(kWaitingText)));
  }
  table_->resizeColumnsToContents();
  // From here the bar counts finished checks, one step per show_check.
  progress_->setRange(0, static_cast<int>(held_.size()));
  progress_->setValue(0);
  summary_->setText(QStringLiteral("%1 个标准").arg(held_.size()));
}

void OutdatedDialog::show_check(size_t index, const EditionCheck& check) {
  // Ignores an index beyond the held list.
  if (index >= checks_.size()) return;
  checks_[index] = check;
  const int row = static_cast<int>(index);
  // The site column stays empty when the check found no newest edition.
  if (check.site_newest) table_->item(row, kSiteColumn)->setText(from_utf8(check.site_newest->normalised()));
  QString state;
  switch (check.state) {
    case EditionState::current: state = QString::fromUtf8(kCurrentText); break;
    case EditionState::newer: state = QString::fromUtf8(kNewerText); break;
    case EditionState::gone: state = QString::fromUtf8(kGoneText); break;
    case EditionState::failed: state = lookup_failure_text(held_[index].number, check); break;
  }
  table_->item(row, kStateColumn)->setText(state);
  table_->resizeColumnToContents(kSiteColumn);
  progress_->setValue(progress_->value() + 1);
}

void OutdatedDialog::show_done() {
  finished_ = true;
  // One counter per edition state, indexed by the state's enum value; a row with no result yet is
  // counted in none.
  size_t counts[4] = {};
  for (const std::optional<EditionCheck>& check : checks_) {
    if (check) ++counts[static_cast<size_t>(check->state)];
  }
  summary_->setText(QStringLiteral("%1 个标准：%2 个现行，%3 个有新版，%4 个网站上已没有，%5 个查询失败")
                        .arg(held_.size())
                        .arg(counts[static_cast<size_t>(EditionState::current)])
                        .arg(counts[static_cast<size_t>(EditionState::newer)])
                        .arg(counts[static_cast<size_t>(EditionState::gone)])
                        .arg(counts[static_cast<size_t>(EditionState::failed)]));
  // Downloading is offered only when at least one standard has a newer edition.
  download_->setEnabled(counts[static_cast<size_t>(EditionState::newer)] > 0);
  cancel_->setText(QString::fromUtf8(kCloseText));
}

std::vector<OutdatedDialog::Newer> OutdatedDialog::newer() const {
  std::vector<Newer> newer;
  for (size_t i = 0; i < checks_.size(); ++i) {
    if (!checks_[i] || checks_[i]->state != EditionState::newer) continue;
    const EditionCheck& check = *checks_[i];
    // The site's title and link are GBK and are converted to UTF-8; the number is empty when the
    // check named no site edition.
    BatchItem item{gbk_to_utf8(check.newest_hit.title.view()), gbk_to_utf8(check.newest_hit.link_cell.view()),
                   check.site_newest ? check.site_newest->normalised() : ""};
    // Pairs the new edition with the held rows it replaces, taken from held_ at the same index.
    newer.push_back({std::move(item), held_[i].rows});
  }
  return newer;
}

}  // namespace tolvaren
