// The search box: a centred single-line edit that reports its focus changes and released keys,
// so the logic can swap its placeholder in and out and start a search on Enter.
#pragma once

#include <QLineEdit>
#include <QSet>

namespace tolvaren {

class SearchBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit SearchBox(QWidget* parent);

 signals:
  void focus_gained();
  void focus_lost();
  // The released key as a virtual-key code: 13 for Return and Enter, the ASCII code of letters
  // (upper case), digits and a few control keys, 0 for everything else. Only for a key whose
  // press reached this box too: the release of an Enter that dismissed a message box is not a
  // search.
  void key_released(int key_code);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  QSet<int> pressed_keys_;  // keys pressed in this box and not yet released
};

}  // namespace tolvaren
