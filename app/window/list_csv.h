// The result list as a CSV file: UTF-8 with a byte-order mark (spreadsheet programs then read the
// Chinese), a header line, the columns title and link, fields quoted as RFC 4180 says and lines
// ended by CR LF. A field that a spreadsheet would take for a formula (it starts with =, +, -, @,
// a tab or a CR) gets a leading apostrophe, since the texts come from the site.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tolvaren {

QByteArray list_csv(const QList<QPair<QString, QString>>& rows);

// `text` with a leading apostrophe when a spreadsheet would take it for a formula (it starts
// with =, +, -, @, a tab or a CR); unchanged otherwise.
QString defused_formula(QString text);

}  // namespace tolvaren
