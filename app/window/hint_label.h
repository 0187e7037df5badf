// The two-line usage hint. Its lines are packed a little tighter than the font's own line
// spacing when needed, so both lines fit the label's fixed height with any CJK face.
#pragma once

#include <QLabel>

namespace tolvaren {

class HintLabel : public QLabel {
  Q_OBJECT
 public:
  HintLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tolvaren
