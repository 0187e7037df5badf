/*
 * A read-only line edit that emits double_clicked once QLineEdit's own double-click handling has
 * run.
 */
#include "app/window/address_box.h"

namespace tolvaren {

AddressBox::AddressBox(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

void AddressBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  emit double_clicked();
}

}  // namespace tolvaren
