#include "app/window/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace tolvaren {

QtTranslations::QtTranslations(const QLocale& locale) {
  const QLocale chosen =
      locale.language() == QLocale::Chinese ? locale : QLocale(QLocale::Chinese, QLocale::China);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt" gathers qtbase's and the other modules' catalogues (Linux); the Windows build ships
  // qtbase's alone, which holds every text of the modules the window uses.
  for (const QString& name : {QStringLiteral("qt"), QStringLiteral("qtbase")}) {
    if (translator_.load(chosen, name, QStringLiteral("_"), folder)) {
      installed_ = QCoreApplication::installTranslator(&translator_);
      break;
    }
  }
}

QtTranslations::~QtTranslations() {
  if (installed_) QCoreApplication::removeTranslator(&translator_);
}

}  // namespace tolvaren
