/*
 * Gives the application font a CJK fallback, leaving the font unchanged when its resolved family
 * already covers Simplified Chinese or Noto Sans CJK SC is not installed.
 */
#include "app/window/ui_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

namespace tolvaren {

void apply_cjk_ui_font() {
  QFont font = QApplication::font();
  const QString family = QFontInfo(font).family();
  if (QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese)) return;
  const QString cjk = QStringLiteral("Noto Sans CJK SC");
  if (!QFontDatabase::families().contains(cjk)) return;
  font.setFamilies({family, cjk});
  QApplication::setFont(font);
}

}  // namespace tolvaren
