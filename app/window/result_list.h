// The result list: a two-column report list ("标题", "网址") with grid lines, whole-row selection
// of one or several rows (click, Ctrl+click, Shift+click, Ctrl+A) and rows in insertion order. It
// reports every double-click inside it, also on empty space, because the logic decides what an
// empty selection means; a double-click on a row, and Enter (either Enter key, once however long
// it is held) on a selected row, select that row alone first, so the double-click handler
// resolves it. A context menu (right click or the menu key) offers the actions on the selected
// rows; Ctrl+C copies them as "TITLE<TAB>LINK" lines (control characters as spaces, formulas
// defused as in the CSV export). Its "清空列表" removes every row: only the user empties the
// list, a search only adds to it.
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
  // The selected rows in list order.
  QList<int> selected_rows() const;

  // The context menu's texts.
  static constexpr const char* kResolveText = "解析下载地址";
  static constexpr const char* kDownloadSelectedText = "下载选中的项目";
  static constexpr const char* kDownloadNumbersText = "按编号下载…";
  static constexpr const char* kCheckEditionsText = "查新…";
  static constexpr const char* kCopyTitlesText = "复制标题";
  static constexpr const char* kCopyLinksText = "复制链接";
  static constexpr const char* kOpenDetailText = "在浏览器中打开详情页";
  static constexpr const char* kExportText = "导出列表…";
  static constexpr const char* kCheckSiteText = "检查网站";
  static constexpr const char* kClearText = "清空列表";

  // The selected rows' texts of `column`, one line each; all of both columns as TITLE<TAB>LINK
  // lines for column -1, each field cleaned as Ctrl+C copies it.
  QString selected_text(int column) const;

 signals:
  void double_clicked();
  void download_selected_requested();
  void download_numbers_requested();
  void check_editions_requested();
  void open_detail_requested(int row);
  void export_requested();
  void check_site_requested();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Makes `row` the only selected row and reports a double-click.
  void activate_row(int row);

 private:
  static constexpr int kFillRepaintMs = 30;
  QTimer fill_repaint_;  // running while painting is held back for arriving rows
};

}  // namespace tolvaren
