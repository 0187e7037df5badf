/*
 * Implements MainView over MainWindow. Each call maps a Control to its widget and runs on the GUI
 * thread through run_on_gui_thread or ask_gui_thread, converting GBK Text to and from QString. It
 * also keeps the link and title of the latest double-clicked row and the address resolved from it.
 * start_download uses these to give the download dialog that row's title and link.
 */
#include "app/window/qt_main_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QToolTip>

#include "app/window/open_download_dialog.h"
#include "app/window/gui_call.h"
#include "app/window/message_box.h"
#include "text/charset.h"

namespace tolvaren {

// Goes through UTF-16: GBK bytes are converted to UTF-16 and then wrapped as a QString, and to_gbk
// below goes the reverse way.
QString to_qstring(const Text& gbk) { return QString::fromStdU16String(gbk_to_utf16(gbk.view())); }

Text to_gbk(const QString& text) { return utf16_to_gbk(text.toStdU16String()); }

namespace {

// Labels show line breaks as "\n"; the logic's texts separate lines with CR LF.
QString label_text_to_logic(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }
// "a\r\nb" becomes "a\nb"; label_text_to_logic above restores "a\r\nb".
QString logic_text_to_label(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

// The balloon tip has no widget, so callers get nullptr and must check for it.
QWidget* QtMainView::widget_of(Control control) const {
  switch (control) {
    case Control::编辑框_搜索: return window_.search_box();
    case Control::按钮_搜索: return window_.search_button();
    case Control::标签2: return window_.hint_label();
    case Control::超级列表框1: return window_.result_list();
    case Control::标签1: return window_.address_label();
    case Control::编辑框_下载地址: return window_.address_box();
    case Control::按钮_下载: return window_.download_button();
    case Control::气球提示框1: return nullptr;
  }
  return nullptr;
}

// Tries a line edit, then a label, then a button; a null or other widget yields an empty Text. A
// label's line breaks go back to CR LF.
Text QtMainView::control_text(Control box) {
  return ask_gui_thread(&window_, [&]() -> Text {
    QWidget* widget = widget_of(box);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return to_gbk(edit->text());
    if (auto* label = qobject_cast<QLabel*>(widget)) return to_gbk(label_text_to_logic(label->text()));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return to_gbk(button->text());
    return Text();
  });
}

// For a control without a widget (the balloon tip), none of the casts match and nothing is set.
void QtMainView::set_control_text(Control box, const Text& text) {
  run_on_gui_thread(&window_, [&] {
    QWidget* widget = widget_of(box);
    const QString value = to_qstring(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      edit->setText(value);
      edit->setCursorPosition(0);  // a long address shows its beginning
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(logic_text_to_label(value));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(value);
    }
  });
}

void QtMainView::set_focus(Control control) {
  run_on_gui_thread(&window_, [&] {
    if (QWidget* widget = widget_of(control)) widget->setFocus(Qt::OtherFocusReason);
  });
}

int QtMainView::list_append_row(const Text& text) {
  // The -1 is the result when the queued call is dropped, the same value the list gives when no
  // row is selected.
  return ask_gui_thread(
      &window_, [&] { return window_.result_list()->append_row(to_qstring(text)); }, -1);
}

void QtMainView::list_set_cell(int row, int column, const Text& text) {
  run_on_gui_thread(&window_, [&] { window_.result_list()->set_cell(row, column, to_qstring(text)); });
}

Text QtMainView::list_cell_text(int row, int column) {
  return ask_gui_thread(&window_, [&] { return to_gbk(window_.result_list()->cell_text(row, column)); });
}

int QtMainView::list_selected_row() {
  return ask_gui_thread(&window_, [&] { return window_.result_list()->selected_row(); }, -1);
}

// Events are processed only when the caller is on the window's thread; from a worker this does
// nothing.
void QtMainView::process_events() {
  // A worker has no window events of its own; the GUI thread keeps handling the window's.
  if (QThread::currentThread() == window_.thread()) QCoreApplication::processEvents();
}

// Success is checked by reading the clipboard back; a missing clipboard, or text that differs
// after setting it, returns false.
bool QtMainView::copy_to_clipboard(const Text& text) {
  return ask_gui_thread(&window_, [&] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    const QString value = to_qstring(text);
    clipboard->setText(value, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == value;
  });
}

ScreenPoint QtMainView::mouse_position() {
  return ask_gui_thread(&window_, [] {
    const QPoint at = QCursor::pos();
    return ScreenPoint{at.x(), at.y()};
  });
}

void QtMainView::show_balloon_tip(int x, int y, const Text& text) {
  run_on_gui_thread(&window_, [&] { QToolTip::showText(QPoint(x, y), to_qstring(text), &window_); });
}

void QtMainView::show_message(const Text& text) {
  // A stopped worker shows no box.
  if (current_worker_stopped()) return;
  show_info_box(to_qstring(text));
}

void QtMainView::start_download(const Text& address) {
  run_on_gui_thread(&window_, [&] {
    std::optional<DownloadOrigin> origin;
    // The row's title and link go with the download only when the address is exactly the one last
    // resolved; a typed address or an older one opens the dialog without them.
    if (resolved_ && resolved_->text == to_qstring(address)) {
      origin = DownloadOrigin{resolved_->title, resolved_->link};
    }
    open_download_dialog(address, &window_, origin);
  });
}

// When no row is selected, selected_row gives -1 and cell_text returns empty texts, so resolving_
// then holds an empty link.
void QtMainView::remember_resolving_row() {
  const ResultList* list = window_.result_list();
  const int row = list->selected_row();
  const QString link = list->cell_text(row, 1);
  resolving_ = TitledText{link, list->cell_text(row, 0).toStdString(), link.toStdString()};
}

void QtMainView::address_resolved(const Text& link, const Text& address) {
  if (current_worker_stopped()) return;
  run_on_gui_thread(&window_, [&] {
    // A link that differs from the latest double-clicked row's link leaves resolved_ unchanged, so
    // one row's title cannot attach to another row's address.
    if (resolving_ && resolving_->text == to_qstring(link)) {
      resolved_ = TitledText{to_qstring(address), resolving_->title, resolving_->link};
    }
  });
}

}  // namespace tolvaren
