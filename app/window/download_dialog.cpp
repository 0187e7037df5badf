// DownloadDialog: layout, the probe -> ask -> download steps, and the progress display.
#include "download/download_name.h"
#include "app/window/path_chooser.h"
#include "app/window/download_dialog.h"
#include "app/program_network.h"
#include "files/file_system.h"
#include "settings/site_host.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "download/file_name.h"
#include "download/progress_text.h"
#include "site/standard_number.h"
#include "app/window/downloads_folder.h"
#include "app/window/from_utf8.h"
#include "app/window/gui_hand_over.h"

namespace tolvaren {

namespace {

// The bar shows progress in thousandths, so 3 MB done of 12 MB sets the value 250.
constexpr int kProgressSteps = 1000;

std::filesystem::path to_path(const QString& path) { return path_from_utf8(path.toUtf8().toStdString()); }

// The settings of the dialog's download: the defaults, through the program's proxy.
DownloadSettings dialog_download_settings() {
  // The settings are built afresh for each job, so paced_host is read again on every start,
  // download and retry, while the pacer is the one the whole program shares.
  DownloadSettings settings;
  settings.proxy = program_proxy();
  settings.pacer = &program_pacer();
  settings.paced_host = current_site_host();
  return settings;
}

}  // namespace

// Only Cancel is visible at first; the result handlers show Open folder, Retry and Close. The
// address is elided in the middle to 440 pixels, and the full address goes to the tooltip.
DownloadDialog::DownloadDialog(std::string address, QWidget* parent,
                               std::optional<DownloadOrigin> origin)
    : QDialog(parent), address_(std::move(address)), origin_(std::move(origin)) {
  setWindowTitle(QStringLiteral("下载"));
  setMinimumWidth(460);

  status_ = new QLabel(QStringLiteral("正在连接服务器..."), this);
  address_label_ = new QLabel(this);
  address_label_->setTextFormat(Qt::PlainText);
  address_label_->setText(fontMetrics().elidedText(from_utf8(address_), Qt::ElideMiddle, 440));
  address_label_->setToolTip(from_utf8(address_));
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 0);  // busy until the size is known
  amount_ = new QLabel(this);
  rate_ = new QLabel(this);
  // Plain text, so that a file name or error text containing markup is never rendered as rich
  // text.
  for (QLabel* label : {status_, amount_, rate_}) label->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);

  open_folder_ = new QPushButton(QStringLiteral("打开文件夹"), this);
  retry_ = new QPushButton(QStringLiteral("重试"), this);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  close_ = new QPushButton(QStringLiteral("关闭"), this);
  open_folder_->hide();
  retry_->hide();
  close_->hide();
  connect(open_folder_, &QPushButton::clicked, this, &DownloadDialog::open_folder);
  connect(retry_, &QPushButton::clicked, this, &DownloadDialog::retry);
  connect(cancel_, &QPushButton::clicked, this, &DownloadDialog::reject);
  connect(close_, &QPushButton::clicked, this, &DownloadDialog::close);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {open_folder_, retry_, cancel_, close_}) {
    // No button becomes default just by having focus; show_failure and show_download_result choose
    // Retry or Close as the default themselves.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(status_);
  layout->addWidget(address_label_);
  layout->addWidget(progress_);
  layout->addWidget(amount_);
  layout->addWidget(rate_);
  layout->addLayout(buttons);
}

// The background lambdas capture this, so the thread has to end before the members it touches are
// destroyed.
DownloadDialog::~DownloadDialog() { cancel_download(); }

// Joins any earlier step first, because assigning to a still-joinable std::thread would call
// std::terminate.
void DownloadDialog::run_in_background(std::function<void()> step) {
  join_thread();
  running_ = true;
  thread_ = std::thread(std::move(step));
}

void DownloadDialog::join_thread() {
  if (thread_.joinable()) thread_.join();
  // running_ is cleared only after the join, so is_running() turns false once a result has been
  // handled.
  running_ = false;
}

void DownloadDialog::cancel_download() {
  // Cancelling the job first means the join below does not wait for the whole transfer.
  if (job_) job_->cancel();
  join_thread();
}

void DownloadDialog::start() {
  // Each start creates a new job, so a retry never reuses the job of an earlier attempt.
  job_ = std::make_shared<DownloadJob>(address_, dialog_download_settings());
  status_->setText(QStringLiteral("正在连接服务器..."));
  progress_->setRange(0, 0);
  cancel_->show();
  retry_->hide();
  close_->hide();
  // The thread holds its own shared_ptr to the job, so replacing job_ on the GUI thread does not
  // destroy the job that is running.
  run_in_background([this, job = job_] {
    ProbeResult probe = job->probe();
    // Queued to this dialog: dropped if the dialog is gone (it waits for this thread first).
    queue_on_gui_thread(this, [this, probe] { show_probe_result(probe); }, Qt::QueuedConnection);
  });
}

void DownloadDialog::show_probe_result(const ProbeResult& probe) {
  join_thread();
  // A cancelled probe ends silently and leaves the dialog as the cancel left it.
  if (probe.error.failure == DownloadFailure::cancelled) return;
  if (!probe.error.ok()) {
    show_failure(from_utf8(describe_download_error(probe.error)));
    return;
  }
  ask_where_to_save(probe);
}

void DownloadDialog::ask_where_to_save(const ProbeResult& probe) {
  const QString folder = downloads_folder();
  // Offer a free name, so that accepting the suggestion never overwrites anything. The server's
  // name never starts with "~" (the dialog would read "~news" as a user's home folder), and it
  // is given as a path in the folder, so that nothing of it is read as another place.
  const std::optional<std::string> title =
      origin_ ? std::optional<std::string>(origin_->title) : std::nullopt;
  const std::string name = free_file_name_in(to_path(folder), download_file_name(title, probe.suggested_name));
  status_->setText(QStringLiteral("请选择保存位置..."));
  auto* chooser = new PathChooser(PathChooser::Mode::save_file, QStringLiteral("保存文件"), folder,
                                  from_utf8(name), this);
  // The chooser deletes itself once closed, so each call opens a new one.
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  // The size is copied out because the lambda runs later, and probe is only a reference lent by
  // the caller.
  const int64_t size = probe.size;
  connect(chooser, &QDialog::accepted, this, [this, chooser, size] {
    // The chooser has asked before it lets an existing file be chosen.
    const QString path = chooser->chosen();
    start_download_to(path, QFileInfo::exists(path), size);
  });
  // Cancelling the save dialog closes the download dialog, and closeEvent cancels any step that is
  // still running.
  connect(chooser, &QDialog::rejected, this, &DownloadDialog::close);
  chooser->open();
  emit save_location_asked();
}

void DownloadDialog::start_download_to(const QString& path, bool replace_existing, int64_t expected_size) {
  // These are kept so that retry() can repeat the same download without asking again.
  target_path_ = path;
  replace_existing_ = replace_existing;
  expected_size_ = expected_size;
  job_ = std::make_shared<DownloadJob>(address_, dialog_download_settings());
  status_->setText(QStringLiteral("正在下载：") + QFileInfo(path).fileName());
  progress_->setRange(0, 0);
  amount_->clear();
  rate_->clear();
  cancel_->show();
  retry_->hide();
  close_->hide();
  open_folder_->hide();
  // This is the row for the folder index. The address is always set. The title and link are set
  // only when the dialog knows the hit, and a normalised standard number only when that title
  // holds one.
  SavedFile origin;
  origin.address = address_;
  if (origin_) {
    origin.title = origin_->title;
    origin.link = origin_->link;
    if (const std::optional<StandardNumber> number = title_number(origin_->title)) {
      origin.standard_number = number->normalised();
    }
  }
  // The thread gets everything it needs by value; the path is converted here, on the GUI thread.
  run_in_background([this, job = job_, target = to_path(path), replace_existing, expected_size,
                     origin = std::move(origin)] {
    // Each progress report is queued to the GUI thread as a copy, so widgets are touched only
    // there.
    const auto on_progress = [this](const DownloadProgress& progress) {
      queue_on_gui_thread(this, [this, progress] { show_progress(progress); }, Qt::QueuedConnection);
    };
    DownloadResult result = job->download(target, replace_existing, expected_size, on_progress);
    // Recorded here, off the GUI thread: the index is locked and synced to disk.
    IndexWriteResult recorded;
    // Only a saved file is recorded in its folder's index.
    if (result.error.ok()) {
      recorded = record_download(result.saved_as.parent_path(), result.saved_as, origin,
                                 result.sha256, result.bytes);
    }
    queue_on_gui_thread(this, [this, result, recorded] { show_download_result(result, recorded); },
                        Qt::QueuedConnection);
  });
}

void DownloadDialog::show_progress(const DownloadProgress& progress) {
  // A total of 0 or less means the size is unknown, so the bar goes back to busy. For example,
  // 3,000,000 of 12,000,000 bytes gives 3,000,000*1000/12,000,000 = 250; multiplying before
  // dividing keeps the thousandths.
  if (progress.total > 0) {
    progress_->setRange(0, kProgressSteps);
    progress_->setValue(static_cast<int>(progress.bytes_done * kProgressSteps / progress.total));
  } else {
    progress_->setRange(0, 0);
  }
  amount_->setText(from_utf8(describe_amount(progress)));
  rate_->setText(from_utf8(describe_rate(progress)));
}

void DownloadDialog::show_download_result(const DownloadResult& result,
                                          const IndexWriteResult& recorded) {
  // The queued result is the thread's last message, so this join returns at once and clears
  // running_.
  join_thread();
  if (result.error.failure == DownloadFailure::cancelled) return;
  if (!result.error.ok()) {
    QString reason = from_utf8(describe_download_error(result.error));
    // Only a .part that is still there (its folder may have gone meanwhile) and whose version
    // the server can confirm is resumed.
    if (result.resumable && result.bytes > 0) {
      reason += QStringLiteral("\n已下载的 ") + from_utf8(format_bytes(result.bytes)) +
                QStringLiteral(" 已保留，重试时将接着下载。");
    }
    show_failure(reason);
    emit download_ended(false);
    return;
  }
  // Kept for open_folder, which opens the folder holding this path.
  saved_path_ = QString::fromStdString(utf8_of(result.saved_as));
  status_->setText(QStringLiteral("下载完成：") + QFileInfo(saved_path_).fileName());
  progress_->setRange(0, kProgressSteps);
  progress_->setValue(kProgressSteps);
  QString saved_to = QStringLiteral("已保存到 ") + QDir::toNativeSeparators(QFileInfo(saved_path_).absolutePath());
  // The file is saved either way; a folder whose index cannot take the row is said so.
  if (!recorded.ok()) saved_to += QStringLiteral("（未能记入 ") + QString::fromUtf8(kFolderIndexName.data(), static_cast<qsizetype>(kFolderIndexName.size())) + QStringLiteral("）");
  amount_->setText(saved_to);
  rate_->clear();
  cancel_->hide();
  open_folder_->show();
  close_->show();
  // Close becomes default and takes focus, so Enter dismisses a finished dialog.
  close_->setDefault(true);
  close_->setFocus();
  emit download_ended(true);
}

void DownloadDialog::show_failure(const QString& reason) {
  status_->setText(QStringLiteral("下载失败：") + reason);
  // A fixed empty range stops the bar's busy animation after a failure.
  progress_->setRange(0, kProgressSteps);
  progress_->setValue(0);
  rate_->clear();
  cancel_->hide();
  retry_->show();
  close_->show();
  retry_->setDefault(true);
  retry_->setFocus();
}

void DownloadDialog::retry() {
  // An empty target means no download path was ever chosen, so retry starts over with the probe.
  // Otherwise it downloads again to the same path, with the same replace flag and expected size.
  if (target_path_.isEmpty()) {
    start();
  } else {
    start_download_to(target_path_, replace_existing_, expected_size_);
  }
}

void DownloadDialog::open_folder() {
  // Opens the folder that holds the saved file in the desktop's file manager.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(saved_path_).absolutePath()));
}

void DownloadDialog::reject() {
  // The thread is joined before QDialog::reject can close the dialog and so possibly delete it.
  cancel_download();
  QDialog::reject();  // closes the dialog, which deletes it when it was opened to delete on close
}

void DownloadDialog::closeEvent(QCloseEvent* event) {
  // Reached through the Close button and the window's close control alike; when no thread runs,
  // the join does nothing.
  cancel_download();
  QDialog::closeEvent(event);
}

}  // namespace tolvaren
