/*
 * Builds the main window's controls at fixed pixel places in tab order, gives them their fonts and
 * initial texts, and centres the window on the primary screen. Every way of closing goes through
 * closeEvent, which emits closing only the first time and then accepts.
 */
#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>

#include "app/texts.h"
#include "app/window/hint_label.h"
#include "text/charset.h"
#include "build_version.h"

namespace tolvaren {
namespace {

// The first installed family of the list is used, with the serif hint as the fallback; the size is
// set in pixels, not points.
QFont kai_font() {
  QFont font;
  // KaiTi where it exists, else the AR PL UKai faces that Debian ships as its Kai font.
  font.setFamilies({QStringLiteral("KaiTi"), QStringLiteral("楷体"), QStringLiteral("AR PL UKai CN"),
                    QStringLiteral("AR PL UKai TW")});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(16);
  font.setWeight(QFont::Normal);
  return font;
}

// autoDefault and default are both off, so the button never becomes the one that Enter activates.
QPushButton* plain_button(const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

}  // namespace

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Tolvaren V" TOLVAREN_VERSION));
  setFixedSize(kClientWidth, kClientHeight);

  // Created in tab order.
  search_box_ = new SearchBox(this);
  search_box_->setGeometry(4, 8, 164, 28);
  search_box_->setFont(kai_font());
  // The placeholder and the address box's initial text are stored as GBK and converted to UTF-16
  // for Qt.
  search_box_->setText(QString::fromStdU16String(gbk_to_utf16(texts::kPlaceholder)));

  search_button_ = plain_button(QStringLiteral("搜索"), this);
  search_button_->setGeometry(176, 8, 59, 28);

  hint_label_ = new HintLabel(QStringLiteral("搜索到数据后，双击选择对应项；双击下载地址，可以复制\n"
                                          "如果自动下载失败，可将地址复制到其他下载器下载"),
                           this);
  hint_label_->setGeometry(243, 11, 320, 29);
  hint_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  result_list_ = new ResultList(this);
  result_list_->setGeometry(4, 43, 564, 206);

  address_label_ = new QLabel(QStringLiteral("下载地址："), this);
  address_label_->setGeometry(4, 256, 59, 28);
  address_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  address_box_ = new AddressBox(this);
  address_box_->setGeometry(70, 256, 426, 28);
  address_box_->setText(QString::fromStdU16String(gbk_to_utf16(texts::kAddressBoxInitial)));
  // The cursor is set to 0 so the start of a long initial text is what shows.
  address_box_->setCursorPosition(0);

  download_button_ = plain_button(QStringLiteral("下载"), this);
  download_button_->setGeometry(506, 256, 59, 28);

  // As a window shortcut, Esc closes from any control, and the close goes through closeEvent like
  // the close button.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, &QWidget::close);

  centre_on_primary_screen();
}

void MainWindow::centre_on_primary_screen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen the window stays where the system places it.
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  // move() places the outer frame of a top-level window.
  move(area.x() + (area.width() - kOuterWidth) / 2, area.y() + (area.height() - kOuterHeight) / 2);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The flag stops a second close event from emitting again, so slots on closing run once; the
  // event is accepted every time.
  if (!closing_emitted_) {
    closing_emitted_ = true;
    emit closing();
  }
  event->accept();
}

}  // namespace tolvaren
