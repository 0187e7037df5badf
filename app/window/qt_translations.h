// Qt's own texts (file chooser, edit menus, standard buttons) in Chinese like the rest of the
// window: the translation of the system locale when it is Chinese, else Simplified Chinese.
#pragma once

#include <QLocale>
#include <QTranslator>
#include <memory>

namespace tolvaren {

// Installs the translation for `locale` into the application while it lives, and removes it
// again when destroyed. Requires a QCoreApplication. Without the translation files installed
// Qt's texts simply stay English.
class QtTranslations {
 public:
  explicit QtTranslations(const QLocale& locale = QLocale::system());
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  bool loaded() const { return installed_; }

 private:
  QTranslator translator_;
  bool installed_ = false;
};

}  // namespace tolvaren
