#include "app/window/result_list.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionHeader>

namespace tolvaren {
namespace {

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
  setSelectionMode(QAbstractItemView::SingleSelection);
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

void ResultList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  emit double_clicked();
}

}  // namespace tolvaren
