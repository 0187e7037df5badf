// The main window: a fixed 573 x 288 client area, centred on the primary screen, minimise and
// close but no maximise, Esc closes. It holds the controls at their places with their initial
// texts and reports the user's actions as signals; it contains no behaviour of its own.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/window/address_box.h"
#include "app/window/result_list.h"
#include "app/window/search_box.h"

namespace tolvaren {

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 573;
  static constexpr int kClientHeight = 288;
  // The outer size under a usual frame; the window is centred by it.
  static constexpr int kOuterWidth = 579;
  static constexpr int kOuterHeight = 317;

  MainWindow();

  SearchBox* search_box() const { return search_box_; }
  QPushButton* search_button() const { return search_button_; }
  QLabel* hint_label() const { return hint_label_; }              // 标签2
  ResultList* result_list() const { return result_list_; }
  QLabel* address_label() const { return address_label_; }        // 标签1
  AddressBox* address_box() const { return address_box_; }
  QPushButton* download_button() const { return download_button_; }

 signals:
  // The window is closing (close button, Esc, system close); emitted once, before it goes.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void centre_on_primary_screen();

  SearchBox* search_box_;
  QPushButton* search_button_;
  QLabel* hint_label_;
  ResultList* result_list_;
  QLabel* address_label_;
  AddressBox* address_box_;
  QPushButton* download_button_;
  bool closing_emitted_ = false;
};

}  // namespace tolvaren
