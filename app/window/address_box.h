// The address box: a read-only single-line edit that the program writes and the user may select
// from; it reports double-clicks so the logic can copy a download address.
#pragma once

#include <QLineEdit>

namespace tolvaren {

class AddressBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit AddressBox(QWidget* parent);

 signals:
  void double_clicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace tolvaren
