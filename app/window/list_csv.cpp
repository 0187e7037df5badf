/*
 * Escapes each field against spreadsheet formulas and CSV syntax, then joins title and link rows
 * under a header into UTF-8 bytes behind a byte-order mark.
 */
#include "app/window/list_csv.h"

namespace tolvaren {

// Only the first character counts: "-5" becomes "'-5", while "a=b" is left as it is.
QString defused_formula(QString text) {
  if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front())) {
    text.prepend(QLatin1Char('\''));
  }
  return text;
}

namespace {

QString csv_field(QString text) {
  // Defusing comes first, so the apostrophe ends up inside the quotes; a field with no quote,
  // comma, CR or LF stays unquoted.
  text = defused_formula(std::move(text));
  if (text.contains(QLatin1Char('"')) || text.contains(QLatin1Char(',')) ||
      text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
    text.replace(QLatin1String("\""), QLatin1String("\"\""));
    text = QLatin1Char('"') + text + QLatin1Char('"');
  }
  return text;
}

}  // namespace

QByteArray list_csv(const QList<QPair<QString, QString>>& rows) {
  QString text = QStringLiteral("标题,网址\r\n");
  for (const auto& [title, link] : rows) text += csv_field(title) + QLatin1Char(',') + csv_field(link) + QStringLiteral("\r\n");
  return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

}  // namespace tolvaren
