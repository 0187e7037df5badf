#include "app/window/result_list.h"

#include <QClipboard>
#include <algorithm>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QItemSelectionModel>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionHeader>

#include "app/window/list_csv.h"

namespace tolvaren {
namespace {

// A cell as one field of a TITLE<TAB>LINK line: control characters (the site's texts may hold
// ESC, CR or TAB) become spaces, as tolvaren-cli's search prints them, and a text a spreadsheet
// would take for a formula gets the CSV export's apostrophe.
QString copied_field(const QString& text) {
  QString field = defused_formula(text);
  for (QChar& c : field) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
  }
  return field;
}

// QHeaderView measures every section with the bold face, which it uses for highlighted sections.
// This header never highlights a section, and loading the bold faces (a second CJK font file)
// only to measure would delay the window's first showing; the regular face gives the same height.
class ColumnHeader : public QHeaderView {
 public:
  explicit ColumnHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  QSize sectionSizeFromContents(int logical_index) const override {
    ensurePolished();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logical_index;
    option.text = model()->headerData(logical_index, orientation(), Qt::DisplayRole).toString();
    option.fontMetrics = fontMetrics();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
  }
};

}  // namespace

ResultList::ResultList(QWidget* parent) : QTableWidget(parent) {
  // The columns come after the header, which measures them.
  auto* header = new ColumnHeader(this);
  header->setHighlightSections(false);
  setHorizontalHeader(header);
  setColumnCount(2);
  setHorizontalHeaderLabels({QStringLiteral("标题"), QStringLiteral("网址")});
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setStretchLastSection(false);
  setColumnWidth(0, 300);
  setColumnWidth(1, 240);

  // Fixed row heights keep appending cheap for long result pages.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setCornerButtonEnabled(false);

  // Black on white, and no visible selection while the list lacks the focus.
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  colours.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
  setPalette(colours);

  fill_repaint_.setSingleShot(true);
  fill_repaint_.setInterval(kFillRepaintMs);
  connect(&fill_repaint_, &QTimer::timeout, this, [this] { setUpdatesEnabled(true); });
}

int ResultList::append_row(const QString& title) {
  // A worker appends rows one blocking call at a time, and the event loop would paint the whole
  // list between any two of them; painting once per interval instead shows the rows as they come.
  if (!fill_repaint_.isActive()) {
    setUpdatesEnabled(false);
    fill_repaint_.start();
  }
  const int row = rowCount();
  insertRow(row);
  setItem(row, 0, new QTableWidgetItem(title));
  return row;
}

void ResultList::set_cell(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  if (QTableWidgetItem* cell = item(row, column)) {
    cell->setText(text);
  } else {
    setItem(row, column, new QTableWidgetItem(text));
  }
}

QString ResultList::cell_text(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return {};
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

int ResultList::selected_row() const {
  int first = -1;
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  return first;
}

QList<int> ResultList::selected_rows() const {
  QList<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

QString ResultList::selected_text(int column) const {
  QStringList lines;
  for (int row : selected_rows()) {
    lines.append(column < 0 ? copied_field(cell_text(row, 0)) + QLatin1Char('\t') +
                                  copied_field(cell_text(row, 1))
                            : cell_text(row, column));
  }
  return lines.join(QLatin1Char('\n'));
}

void ResultList::activate_row(int row) {
  if (row >= 0 && row < rowCount()) {
    setCurrentIndex(model()->index(row, 0));
    selectionModel()->select(model()->index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  emit double_clicked();
}

void ResultList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  const QModelIndex at = indexAt(event->position().toPoint());
  if (at.isValid()) {
    activate_row(at.row());
  } else {
    emit double_clicked();
  }
}

void ResultList::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    if (!selected_rows().isEmpty()) QGuiApplication::clipboard()->setText(selected_text(-1));
    event->accept();
    return;
  }
  // Enter of the keypad too; a held key resolves the row once, not once per repeat.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    const int row = currentIndex().row();
    if (!event->isAutoRepeat() && row >= 0 && selectionModel()->isRowSelected(row, QModelIndex())) {
      activate_row(row);
    }
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void ResultList::contextMenuEvent(QContextMenuEvent* event) {
  // The row the menu is for: the one under the pointer, or the current one for the menu key.
  int row = -1;
  if (event->reason() == QContextMenuEvent::Mouse) {
    row = indexAt(event->pos()).row();  // the event comes through the viewport
  } else {
    row = currentIndex().row();
  }
  if (row >= 0 && !selectionModel()->isRowSelected(row, QModelIndex())) {
    setCurrentIndex(model()->index(row, 0));
    selectionModel()->select(model()->index(row, 0),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  if (row < 0) row = selected_row();
  const bool any = !selected_rows().isEmpty();
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QString::fromUtf8(kResolveText), this, [this, row] { activate_row(row); })
      ->setEnabled(row >= 0);
  menu->addAction(QString::fromUtf8(kDownloadSelectedText), this,
                  [this] { emit download_selected_requested(); })
      ->setEnabled(any);
  menu->addAction(QString::fromUtf8(kDownloadNumbersText), this,
                  [this] { emit download_numbers_requested(); });
  menu->addAction(QString::fromUtf8(kCheckEditionsText), this, [this] { emit check_editions_requested(); });
  menu->addSeparator();
  menu->addAction(QString::fromUtf8(kCopyTitlesText), this,
                  [this] { QGuiApplication::clipboard()->setText(selected_text(0)); })
      ->setEnabled(any);
  menu->addAction(QString::fromUtf8(kCopyLinksText), this,
                  [this] { QGuiApplication::clipboard()->setText(selected_text(1)); })
      ->setEnabled(any);
  menu->addAction(QString::fromUtf8(kOpenDetailText), this,
                  [this, row] { emit open_detail_requested(row); })
      ->setEnabled(row >= 0 && !cell_text(row, 1).isEmpty());
  menu->addSeparator();
  menu->addAction(QString::fromUtf8(kExportText), this, [this] { emit export_requested(); })
      ->setEnabled(rowCount() > 0);
  menu->addAction(QString::fromUtf8(kClearText), this, [this] { setRowCount(0); })
      ->setEnabled(rowCount() > 0);
  menu->addAction(QString::fromUtf8(kCheckSiteText), this, [this] { emit check_site_requested(); });
  menu->popup(event->globalPos());
  event->accept();
}

}  // namespace tolvaren
