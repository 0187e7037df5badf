// The result list: a two-column report list ("标题", "网址") with grid lines, whole-row single
// selection and rows in insertion order. It reports every double-click inside it, also on empty
// space, because the logic decides what an empty selection means.
#pragma once

#include <QString>
#include <QTableWidget>
#include <QTimer>

namespace tolvaren {

class ResultList : public QTableWidget {
  Q_OBJECT
 public:
  explicit ResultList(QWidget* parent);

  // Appends a row with `title` in column 0; returns its 0-based index. While rows keep arriving
  // the list repaints once per kFillRepaintMs rather than once per row, so a long results page
  // is listed quickly and the rest of the window keeps painting.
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

 private:
  static constexpr int kFillRepaintMs = 30;
  QTimer fill_repaint_;  // running while painting is held back for arriving rows
};

}  // namespace tolvaren
