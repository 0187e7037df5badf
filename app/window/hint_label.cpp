/*
 * Paints the label's text line by line, each line in an equal slice of the label's height that is
 * never taller than the font's line spacing.
 */
#include "app/window/hint_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace tolvaren {

void HintLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QStringList lines = text().split(QLatin1Char('\n'));
  // E.g. a 29-pixel label with two lines and 17-pixel spacing gives 14-pixel lines; split keeps
  // empty parts, so lines is never empty and the division is never by zero.
  const int line_height =
      std::min(QFontMetrics(font()).lineSpacing(), height() / static_cast<int>(lines.size()));
  for (int i = 0; i < lines.size(); ++i) {
    const QRect line_box(0, i * line_height, width(), line_height);
    painter.drawText(line_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, lines[i]);
  }
}

}  // namespace tolvaren
