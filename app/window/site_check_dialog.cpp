#include "app/window/site_check_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_view.h"
#include "app/texts.h"
#include "app/window/gui_hand_over.h"
#include "app/window/site_check_text.h"
#include "download/content_kind.h"
#include "text/charset.h"

namespace tolvaren {

SiteCheckDialog::SiteCheckDialog(SiteCheckOptions options, QWidget* parent)
    : QDialog(parent),
      summary_(new QLabel(QString::fromUtf8(kRunningText), this)),
      report_(new QPlainTextEdit(this)),
      copy_(new QPushButton(QString::fromUtf8(kCopyText), this)),
      close_(new QPushButton(QString::fromUtf8(kCloseText), this)),
      keyword_(options.keyword) {
  setWindowTitle(QString::fromUtf8(kTitle));
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setMinimumSize(640, 160);
  copy_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(copy_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(report_);
  layout->addLayout(buttons);
  connect(copy_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(report_->toPlainText()); });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);

  options.cancel = &cancel_;
  thread_ = std::thread([this, options = std::move(options)] {
    const SiteCheck check = run_site_check(options);
    // Dropped when the dialog goes first.
    queue_on_gui_thread(this, [this, check] { show_result(check); }, Qt::QueuedConnection);
  });
}

SiteCheckDialog::~SiteCheckDialog() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void SiteCheckDialog::show_result(const SiteCheck& check) {
  report_->setPlainText(site_check_text(check));
  // The built-in keyword has hits on a working site; one the user typed may have none there.
  // The site answers a search without hits with 404 and an empty body.
  const ResultsStep& results = check.results;
  const bool no_hits = results.result == StepResult::no_hits ||
                       (results.result == StepResult::error_status && results.exchange.status == 404 &&
                        results.exchange.bytes == 0);
  const bool keyword_found_nothing = no_hits && keyword_ != kDefaultCheckKeyword;
  summary_->setText(keyword_found_nothing ? QString::fromUtf8(kKeywordFoundNothingText).arg(QString::fromStdString(keyword_))
                    : QString::fromUtf8(check.passed() ? kPassedText : kFailedText));
  copy_->setEnabled(true);
  finished_ = true;
  emit check_finished();
}

SiteCheckDialog* open_site_check(QWidget* parent, MainView& view) {
  SiteCheckOptions options;
  options.site_host = view.site_host().bytes();
  options.limits = view.page_fetch_limits();
  const Text keyword = trim_spaces(view.control_text(Control::编辑框_搜索));
  if (!keyword.empty() && text_compare(keyword, texts::kPlaceholder) != 0) {
    options.keyword = gbk_to_utf8(keyword.view());
  }
  options.is_web_page = [](std::string_view first_bytes) {
    return sniff_content(first_bytes) == ContentKind::web_page;
  };
  auto* dialog = new SiteCheckDialog(std::move(options), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  return dialog;
}

}  // namespace tolvaren
