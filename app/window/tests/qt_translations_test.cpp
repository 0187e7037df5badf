// Qt's standard texts follow the window's language, whatever the system locale.
#include <QDialogButtonBox>
#include <QPushButton>

#include "app/window/qt_translations.h"
#include "app/window/tests/window_fixture.h"

namespace tolvaren::testing {
namespace {

// A fresh button box is built on each call, so the text it returns is whatever the translators
// installed at that moment make of the standard Cancel button.
QString cancel_text() {
  QDialogButtonBox box(QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text();
}

TEST(QtTranslationsTest, StandardButtonsAreChineseForEveryLocale) {
  test_application();
  const struct {
    QLocale locale;
    QString cancel;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("取消")},
      {QLocale(QLocale::German, QLocale::Germany), QStringLiteral("取消")},
      {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("取消")},
  };
  // Each locale installs its own QtTranslations for one turn of the loop, and the button reads 取消
  // even for English and German.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    QtTranslations translations(c.locale);
    ASSERT_TRUE(translations.loaded());
    EXPECT_EQ(cancel_text(), c.cancel);
  }
  // Removed again with the object.
  EXPECT_EQ(cancel_text(), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace tolvaren::testing
