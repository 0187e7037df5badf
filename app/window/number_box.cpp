/*
 * Collects a list of standard numbers in a dialog and hands the parsed numbers to its caller. The
 * user types or pastes into the editor, or appends a loaded file to it. The download button, or
 * Ctrl+Enter caught by the event filter, runs accept. accept parses the whole text, shows any
 * problem in the red label under the editor, and keeps the dialog open until the list holds
 * numbers. numbers_ is filled only when accept succeeds.
 */
#include "app/window/number_box.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/texts.h"
#include "app/window/downloads_folder.h"
#include "app/window/file_choosers.h"
#include "app/window/from_utf8.h"
#include "site/number_list.h"
#include "text/text_file.h"

namespace tolvaren {

NumberBox::NumberBox(QWidget* parent)
    : QDialog(parent),
      editor_(new QPlainTextEdit(this)),
      problem_(new QLabel(this)),
      load_(new QPushButton(QString::fromUtf8(kLoadText), this)),
      download_(new QPushButton(QString::fromUtf8(kDownloadText), this)) {
  setWindowTitle(QString::fromUtf8(kTitle));
  auto* help = new QLabel(QString::fromUtf8(kHelpText), this);
  help->setWordWrap(true);
  editor_->setPlaceholderText(QStringLiteral("GB 50016-2014\nGB/T 50001\nJGJ 3-2010"));
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  problem_->setWordWrap(true);
  problem_->setTextFormat(Qt::PlainText);  // a pasted line is shown as it is, never as markup
  problem_->setStyleSheet(QStringLiteral("color: #b00020"));
  problem_->hide();

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(load_, QDialogButtonBox::ActionRole);
  buttons->addButton(download_, QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8(kCancelText), QDialogButtonBox::RejectRole);
  // Download is the default button and has the accept role, so the accepted signal reaches the
  // overridden accept rather than closing the dialog directly.
  download_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &NumberBox::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &NumberBox::reject);
  connect(load_, &QPushButton::clicked, this, [this] {
    const QString path = choose_open_file(this, downloads_folder());
    // An empty path means the chooser was cancelled, and nothing is loaded.
    if (!path.isEmpty()) load_file(path);
  });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(help);
  layout->addWidget(editor_, 1);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
  // The filter sees the editor's key presses first, so Ctrl+Enter can be taken while plain Enter
  // still starts a new line.
  editor_->installEventFilter(this);
  editor_->setFocus();
  resize(420, 320);
}

bool NumberBox::load_file(const QString& path) {
  // Only a plain file is read (no FIFO or device), and only so much of it.
  const QFileInfo info(path);
  QFile file(path);
  if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
    say(QStringLiteral("无法读取文件：") + path);
    return false;
  }
  // One byte past the limit is asked for, so a file of exactly 1048576 bytes loads, while a longer
  // one is refused without reading the rest.
  const QByteArray bytes = file.read(kMaxFileBytes + 1);
  if (bytes.size() > kMaxFileBytes) {
    say(QStringLiteral("文件太大，不是编号列表：") + path);
    return false;
  }
  const std::string utf8 =
      text_file_to_utf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  QString text = from_utf8(utf8);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // the editor reads a CR as a line end
  // Starts the loaded text on a line of its own: with "GB 1" already in the editor, a file
  // starting with "JGJ 3" would otherwise join it into one line.
  if (!editor_->toPlainText().isEmpty() && !editor_->toPlainText().endsWith(QLatin1Char('\n'))) {
    text.prepend(QLatin1Char('\n'));
  }
  editor_->moveCursor(QTextCursor::End);
  editor_->insertPlainText(text);
  problem_->hide();
  return true;
}

void NumberBox::accept() {
  const QString plain = editor_->toPlainText();
  const QByteArray text = plain.toUtf8();
  const NumberList list =
      parse_number_list(std::string_view(text.constData(), static_cast<size_t>(text.size())));
  if (list.too_many) {
    say(QStringLiteral("一次最多下载 %1 个编号。").arg(kMaxListedNumbers));
    return;
  }
  if (list.numbers.empty()) {
    say(QStringLiteral("请输入至少一个标准编号。"));
    return;
  }
  // Skipped lines are named once per text. A second accept of unchanged text goes on to download,
  // while any edit makes the text differ from named_skips_of_ and names them again.
  if (list.skipped != 0 && plain != named_skips_of_) {
    const std::vector<std::string> skipped = texts::skipped_list_lines(list);
    QStringList lines;
    // With 7 skipped lines, the first 5 are listed and "……" stands for the other 2.
    for (size_t i = 0; i < skipped.size() && i < size_t{kShownSkippedLines}; ++i) lines.append(from_utf8(skipped[i]));
    if (skipped.size() > size_t{kShownSkippedLines}) lines.append(QStringLiteral("……"));
    lines.append(QString::fromUtf8(kSkippedHint));
    named_skips_of_ = plain;
    say(lines.join(QLatin1Char('\n')));
    return;
  }
  numbers_ = list.numbers;
  QDialog::accept();
}

bool NumberBox::eventFilter(QObject* watched, QEvent* event) {
  // Enter starts a new line in the list; Ctrl+Enter downloads.
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & Qt::ControlModifier)) {
      accept();
      // Consumed, so the editor never inserts a line break for Ctrl+Enter.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void NumberBox::say(const QString& problem) {
  problem_->setText(problem);
  problem_->show();
}

}  // namespace tolvaren
