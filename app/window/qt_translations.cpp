#include "app/window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tolvaren {

QtTranslations::QtTranslations(const QLocale& locale) {
  const QLocale chosen =
      locale.language() == QLocale::Chinese ? locale : QLocale(QLocale::Chinese, QLocale::China);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt" is the catalogue that gathers qtbase and the other modules' texts.
  if (translator_.load(chosen, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
    installed_ = QCoreApplication::installTranslator(&translator_);
  }
}

QtTranslations::~QtTranslations() {
  if (installed_) QCoreApplication::removeTranslator(&translator_);
}

}  // namespace tolvaren
