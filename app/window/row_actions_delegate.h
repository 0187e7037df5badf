// Paints the download list's action column as three push buttons a row ("取消", "重试",
// "打开文件夹"), enabled as the model's kEnabledActionsRole says, and turns a click on an enabled
// one (press and release on the same button) into action_clicked. No widget per row: a list of
// 50,000 items costs what the visible rows cost.
#pragma once

#include <QRect>
#include <QStyledItemDelegate>

#include "app/window/download_list_model.h"

class QAbstractItemView;

namespace tolvaren {

class RowActionsDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // `view` shows the model; its viewport is repainted when a button is pressed or released.
  explicit RowActionsDelegate(QAbstractItemView* view);

  // The button's caption.
  static QString caption(RowAction action);
  // Where the button of `action` stands in a cell at `cell` (viewport coordinates).
  QRect button_rect(const QRect& cell, RowAction action) const;
  // The width that holds the three buttons with their margins.
  int buttons_width() const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 signals:
  void action_clicked(int row, RowAction action);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  QSize button_size(RowAction action) const;
  // The action whose button is at `at` in a cell at `cell`, or -1.
  int action_at(const QRect& cell, const QPoint& at) const;

  QAbstractItemView* view_;
  int pressed_row_ = -1;     // the button held down, if any
  int pressed_action_ = -1;
};

}  // namespace tolvaren
