/*
 * Draws push buttons for cancel, retry and open-folder inside a list cell and turns left clicks on
 * them into action_clicked signals. The layout is recomputed from the view's style on each call,
 * placing the buttons left to right with fixed margin and spacing. Which buttons are enabled comes
 * from a bit mask under kEnabledActionsRole, with bit n for the RowAction whose value is n. A
 * press on an enabled button is recorded in pressed_row_ and pressed_action_, and the click is
 * emitted only on a release over that same button.
 */
#include "app/window/row_actions_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace tolvaren {

namespace {

constexpr int kMargin = 2;   // left and right of the buttons, as the row's old layout had
constexpr int kSpacing = 2;  // between two buttons
// The order here is the buttons' left-to-right order in the cell.
constexpr RowAction kActions[kRowActionCount] = {RowAction::cancel, RowAction::retry,
                                                 RowAction::open_folder};

}  // namespace

RowActionsDelegate::RowActionsDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), view_(view) {}

QString RowActionsDelegate::caption(RowAction action) {
  switch (action) {
    case RowAction::cancel: return QStringLiteral("取消");
    case RowAction::retry: return QStringLiteral("重试");
    case RowAction::open_folder: return QStringLiteral("打开文件夹");
  }
  return {};
}

QSize RowActionsDelegate::button_size(RowAction action) const {
  QStyleOptionButton option;
  option.initFrom(view_);
  option.text = caption(action);
  // The caption is measured in the view's font, and the style adds the button's frame and padding
  // around it.
  const QSize text = option.fontMetrics.size(Qt::TextShowMnemonic, option.text);
  return view_->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, view_);
}

// Walks the buttons from the left, adding each width plus spacing until it reaches `action`. The
// height is capped at the cell height and centred. For a cell with top 10 and height 24: a
// 30-pixel button becomes 24 high at y 10, and a 20-pixel one sits at y 12. An action not in
// kActions gives an empty rect.
QRect RowActionsDelegate::button_rect(const QRect& cell, RowAction action) const {
  int x = cell.left() + kMargin;
  for (RowAction before : kActions) {
    const QSize size = button_size(before);
    if (before == action) {
      const int height = std::min(size.height(), cell.height());
      return QRect(x, cell.top() + (cell.height() - height) / 2, size.width(), height);
    }
    x += size.width() + kSpacing;
  }
  return {};
}

int RowActionsDelegate::buttons_width() const {
  // Counts a margin on each side and one spacing between each pair of neighbouring buttons.
  int width = 2 * kMargin + (kRowActionCount - 1) * kSpacing;
  for (RowAction action : kActions) width += button_size(action).width();
  return width;
}

int RowActionsDelegate::action_at(const QRect& cell, const QPoint& at) const {
  for (RowAction action : kActions) {
    // Returns the action's int value, which is also its bit in the enabled mask; -1 means the
    // point is on no button.
    if (button_rect(cell, action).contains(at)) return static_cast<int>(action);
  }
  return -1;
}

void RowActionsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);  // the cell's background and selection
  const int enabled = index.data(DownloadListModel::kEnabledActionsRole).toInt();
  QStyle* style = view_->style();
  for (RowAction action : kActions) {
    QStyleOptionButton button;
    button.initFrom(view_);
    button.rect = button_rect(option.rect, action);
    button.text = caption(action);
    button.state = QStyle::State_Raised;
    if ((enabled & (1 << static_cast<int>(action))) != 0) {
      button.state |= QStyle::State_Enabled;
    } else {
      // A disabled button is drawn in the disabled colours and without State_Enabled.
      button.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    if (index.row() == pressed_row_ && static_cast<int>(action) == pressed_action_) {
      button.state |= QStyle::State_Sunken;
    }
    style->drawControl(QStyle::CE_PushButton, &button, painter, view_);
  }
}

QSize RowActionsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The cell is made at least as wide as all its buttons, so none is cut off.
  size.setWidth(std::max(size.width(), buttons_width()));
  return size;
}

bool RowActionsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
      type != QEvent::MouseButtonRelease) {
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  // Other buttons are not consumed and keep the view's own handling.
  if (mouse->button() != Qt::LeftButton) return false;
  const int action = action_at(option.rect, mouse->position().toPoint());
  const int enabled = index.data(DownloadListModel::kEnabledActionsRole).toInt();
  const bool on_enabled = action >= 0 && (enabled & (1 << action)) != 0;
  if (type == QEvent::MouseButtonRelease) {
    // A click needs the press and the release on the same enabled button of the same row; sliding
    // off the button before releasing cancels it.
    const bool clicked = on_enabled && index.row() == pressed_row_ && action == pressed_action_;
    const bool was_pressed = pressed_row_ >= 0;
    // Every release clears the pressed state, so a sunken button never stays drawn after the mouse
    // button comes up.
    pressed_row_ = pressed_action_ = -1;
    if (was_pressed) view_->viewport()->update(option.rect);
    if (clicked) emit action_clicked(index.row(), static_cast<RowAction>(action));
    // Consuming the release when a press was recorded or the pointer is on a button keeps the view
    // from acting on it.
    return was_pressed || action >= 0;
  }
  // A press on no button returns false and goes on to the view; a press on a disabled button is
  // consumed but not recorded.
  if (!on_enabled) return action >= 0;  // a disabled button takes the click, as a widget would
  pressed_row_ = index.row();
  pressed_action_ = action;
  view_->viewport()->update(option.rect);
  return true;
}

}  // namespace tolvaren
