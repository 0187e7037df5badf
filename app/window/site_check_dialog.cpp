/*
 * Runs a site check on a worker thread started in the constructor and shows its report, a one-line
 * summary and the definition the site was read with. Results come back to the GUI thread through
 * queue_on_gui_thread, where show_result fills the widgets, sets finished_ and emits
 * check_finished. When the site answered but a later step failed and definition updates are
 * configured, the update button appears. start_update then runs update_program_definition on a
 * second thread that shares the same cancel_ flag, and relabels the summary and the definition
 * label. The destructor sets cancel_ and joins both threads. open_site_check builds the options
 * from the main view and opens a dialog that deletes itself on close.
 */
#include "app/window/site_check_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_view.h"
#include "app/program_definition.h"
#include "build_version.h"
#include "app/texts.h"
#include "app/window/gui_hand_over.h"
#include "app/window/site_check_text.h"
#include "download/content_kind.h"
#include "text/charset.h"

namespace tolvaren {

namespace {

// Why an update did not happen, in the window's words.
QString update_failure_words(const ProgramUpdate& result) {
  // The program-level failure is checked first, and only refused falls through to the update's own
  // refusal. For example, no_url returns the settings hint at once, while refused with refusal
  // not_newer gives the words about the serial.
  switch (result.failure) {
    case ProgramUpdateFailure::none: return {};
    case ProgramUpdateFailure::no_url: return QStringLiteral("设置文件里没有 definition_url=");
    case ProgramUpdateFailure::settings_unreadable:
      return QStringLiteral("无法读取设置文件（%1）").arg(QString::fromStdString(result.detail));
    case ProgramUpdateFailure::not_installed: return QStringLiteral("无法写入数据文件夹");
    case ProgramUpdateFailure::refused: break;
  }
  // A refusal of refused or none has no words of its own, so it falls through to describe_refusal
  // of the layer that failed.
  switch (result.update.refusal) {
    case UpdateRefusal::file_failed:
    case UpdateRefusal::signature_failed:
      return QStringLiteral("无法取得 %1").arg(QString::fromStdString(result.update.detail));
    case UpdateRefusal::bad_key: return QStringLiteral("definition_key= 不是公钥");
    case UpdateRefusal::bad_signature: return QStringLiteral("签名无效");
    case UpdateRefusal::not_newer: return QStringLiteral("序号不比已安装的高");
    case UpdateRefusal::refused:
    case UpdateRefusal::none: break;
  }
  return QString::fromStdString(describe_refusal(result.update.layer));
}

}  // namespace

// definition_in_force_ keeps the definition alive as long as the dialog lasts, because the worker
// only receives its raw pointer through options.definition. A null definition is replaced by a
// shared copy of builtin_site_definition().
SiteCheckDialog::SiteCheckDialog(SiteCheckOptions options, QWidget* parent,
                                 std::shared_ptr<const SiteDefinition> definition)
    : QDialog(parent),
      summary_(new QLabel(QString::fromUtf8(kRunningText), this)),
      report_(new QPlainTextEdit(this)),
      copy_(new QPushButton(QString::fromUtf8(kCopyText), this)),
      close_(new QPushButton(QString::fromUtf8(kCloseText), this)),
      definition_(new QLabel(this)),
      update_(new QPushButton(QString::fromUtf8(kUpdateText), this)),
      definition_in_force_(definition ? std::move(definition)
                                      : std::make_shared<const SiteDefinition>(builtin_site_definition())),
      limits_(options.limits),
      keyword_(options.keyword) {
  definition_->setText(definition_text(*definition_in_force_));
  definition_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Stays hidden until show_result finds a failed check that an update could help.
  update_->hide();
  setWindowTitle(QString::fromUtf8(kTitle));
  report_->setReadOnly(true);
  report_->setLineWrapMode(QPlainTextEdit::NoWrap);
  report_->setMinimumSize(640, 160);
  // Copying stays disabled until a report exists; show_result enables it.
  copy_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(update_);
  buttons->addWidget(copy_);
  buttons->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(definition_);
  layout->addWidget(report_);
  layout->addLayout(buttons);
  connect(copy_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(report_->toPlainText()); });
  connect(close_, &QPushButton::clicked, this, &QDialog::close);
  connect(update_, &QPushButton::clicked, this, &SiteCheckDialog::start_update);

  // The check reads the cancel flag and the definition through pointers to dialog members, so both
  // must outlive thread_, which the destructor joins.
  options.cancel = &cancel_;
  options.definition = definition_in_force_.get();
  // The options are moved into the lambda, so the worker owns them. The finished check is copied
  // into the queued call for the GUI thread.
  thread_ = std::thread([this, options = std::move(options)] {
    const SiteCheck check = run_site_check(options);
    // Dropped when the dialog goes first.
    queue_on_gui_thread(this, [this, check] { show_result(check); }, Qt::QueuedConnection);
  });
}

SiteCheckDialog::~SiteCheckDialog() {
  // Setting cancel_ before the joins lets a running check or update stop early instead of
  // finishing its fetches.
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
  // The update thread exists only if the update button was clicked; joinable() covers the case
  // where it never started.
  if (update_thread_.joinable()) update_thread_.join();
}

void SiteCheckDialog::show_result(const SiteCheck& check) {
  report_->setPlainText(site_check_text(check));
  // The built-in keyword has hits on a working site; one the user typed may have none there.
  // The site answers a search without hits with 404 and an empty body.
  const ResultsStep& results = check.results;
  // A 404 with 0 bytes counts as no hits, just like StepResult::no_hits. A 404 that carries a body
  // stays an ordinary failure.
  const bool no_hits = results.result == StepResult::no_hits ||
                       (results.result == StepResult::error_status && results.exchange.status == 404 &&
                        results.exchange.bytes == 0);
  // With the default keyword, no hits gets no special summary: the summary falls back to
  // kPassedText or kFailedText, chosen by check.passed().
  const bool keyword_found_nothing = no_hits && keyword_ != kDefaultCheckKeyword;
  summary_->setText(keyword_found_nothing ? QString::fromUtf8(kKeywordFoundNothingText).arg(QString::fromStdString(keyword_))
                    : QString::fromUtf8(check.passed() ? kPassedText : kFailedText));
  copy_->setEnabled(true);
  // The update is offered only when the site step passed but the whole check did not, and only
  // when the environment configures definition updates. A site that cannot be reached never gets
  // the button.
  if (!check.passed() && check.result(CheckStep::site) == StepResult::passed &&
      definition_updates_configured(process_environment())) {
    update_->show();
  }
  // finished_ is set before the signal, so a slot or a poll of finished() already sees it true.
  finished_ = true;
  emit check_finished();
}

void SiteCheckDialog::start_update() {
  // update_thread_ is never joined before the destructor, so it stays joinable after it ends. Each
  // dialog therefore runs at most one update, and later clicks do nothing.
  if (update_thread_.joinable()) return;
  update_->setEnabled(false);
  summary_->setText(QString::fromUtf8(kUpdatingText));
  update_thread_ = std::thread([this] {
    const ProgramUpdate result = update_program_definition(process_environment(), limits_, &cancel_,
                                                                TOLVAREN_VERSION);
    // The result is copied into the queued lambda. The summary shows the installed name and
    // serial, or kNotUpdatedText filled by update_failure_words.
    queue_on_gui_thread(this, [this, result] {
      summary_->setText(result.failure == ProgramUpdateFailure::none
                            ? QString::fromUtf8(kUpdatedText)
                                  .arg(QString::fromStdString(result.update.name))
                                  .arg(result.update.serial)
                            : QString::fromUtf8(kNotUpdatedText).arg(update_failure_words(result)));
      // The label reads program_definition() rather than definition_in_force_, so it shows what is
      // in force after the update attempt.
      definition_->setText(definition_text(*program_definition()));
      emit update_finished();
    }, Qt::QueuedConnection);
  });
}

SiteCheckDialog* open_site_check(QWidget* parent, MainView& view) {
  SiteCheckOptions options;
  options.site_host = view.site_host().bytes();
  options.limits = view.page_fetch_limits();
  // An empty box, or one still showing texts::kPlaceholder, leaves options.keyword at its default.
  // Any other text is converted from GBK to UTF-8 for the check.
  const Text keyword = trim_spaces(view.control_text(Control::编辑框_搜索));
  if (!keyword.empty() && text_compare(keyword, texts::kPlaceholder) != 0) {
    options.keyword = gbk_to_utf8(keyword.view());
  }
  // The check tells a web page from a file by sniffing its first bytes, the same sniffing the
  // report uses.
  options.is_web_page = [](std::string_view first_bytes) {
    return sniff_content(first_bytes) == ContentKind::web_page;
  };
  auto* dialog = new SiteCheckDialog(std::move(options), parent, view.site_definition());
  // The close button thus destroys the dialog, whose destructor cancels and joins its threads; the
  // returned pointer is valid only until then.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  return dialog;
}

}  // namespace tolvaren
