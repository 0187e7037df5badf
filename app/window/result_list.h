// The result list: a two-column report list ("标题", "网址") with grid lines, whole-row single
// selection and rows in insertion order. It reports every double-click inside it, also on empty
// space, because the logic decides what an empty selection means.
#pragma once

#include <QString>
#include <QTableWidget>

namespace tolvaren {

class ResultList : public QTableWidget {
  Q_OBJECT
 public:
  explicit ResultList(QWidget* parent);

  // Appends a row with `title` in column 0; returns its 0-based index.
  int append_row(const QString& title);
  // Sets a cell; does nothing for a row or column that does not exist.
  void set_cell(int row, int column, const QString& text);
  // The cell's text; empty for a row or column that does not exist.
  QString cell_text(int row, int column) const;
  // The first selected row; -1 when none is selected.
  int selected_row() const;

 signals:
  void double_clicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace tolvaren
