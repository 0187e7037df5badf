#include "app/window/search_box.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace tolvaren {
namespace {

int virtual_key_code(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Tab:
      return 9;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Space:
      return 32;
    default:
      break;
  }
  if ((qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) || (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z))
    return qt_key;  // Qt's codes for these are the ASCII codes, as virtual-key codes are
  return 0;
}

}  // namespace

SearchBox::SearchBox(QWidget* parent) : QLineEdit(parent) { setAlignment(Qt::AlignCenter); }

// The edit's own context menu takes the focus only for a moment and gives it back when it
// closes; the box stays in use, so neither change counts.
void SearchBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (event->reason() != Qt::PopupFocusReason) emit focus_gained();
}

void SearchBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;
  pressed_keys_.clear();  // their releases go to another widget
  emit focus_lost();
}

void SearchBox::keyPressEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat()) pressed_keys_.insert(event->key());
  QLineEdit::keyPressEvent(event);
}

void SearchBox::keyReleaseEvent(QKeyEvent* event) {
  QLineEdit::keyReleaseEvent(event);
  if (event->isAutoRepeat()) return;
  // A key pressed elsewhere (the Enter that closed a message box) is released here when the
  // focus came back meanwhile; only a key pressed in this box is the user's action here.
  if (!pressed_keys_.remove(event->key())) return;
  emit key_released(virtual_key_code(event->key()));
}

}  // namespace tolvaren
