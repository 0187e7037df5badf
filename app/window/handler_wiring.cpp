/*
 * Wires each control signal of the window to a lambda that calls a free handler with the view, so
 * the window itself holds no logic. Every connection uses the window as its context object, so
 * each lambda runs on the window's thread and is disconnected when the window is destroyed. The
 * lambdas hold raw pointers to the view and the window, which stay usable only because the view
 * outlives the window.
 */
#include "app/window/handler_wiring.h"

#include <QObject>

#include "app/window/open_download_dialog.h"
#include "app/handlers.h"
#include "app/window/list_actions.h"
#include "app/window/site_check_dialog.h"

namespace tolvaren {

void connect_handlers(MainWindow& window, QtMainView& view) {
  QtMainView* v = &view;
  QObject::connect(window.search_box(), &SearchBox::focus_gained, &window, [v] { on_search_box_focus_in(*v); });
  QObject::connect(window.search_box(), &SearchBox::focus_lost, &window, [v] { on_search_box_focus_out(*v); });
  QObject::connect(window.search_box(), &SearchBox::key_released, &window, [v](int key_code) { on_search_key_released(*v, key_code); });
  QObject::connect(window.search_button(), &QPushButton::clicked, &window, [v] { on_search_clicked(*v); });
  // The view's remember_resolving_row runs first and the double-click handler second, both in the
  // one slot, so nothing else runs between them.
  QObject::connect(window.result_list(), &ResultList::double_clicked, &window, [v] {
    v->remember_resolving_row();
    on_result_double_clicked(*v);
  });
  MainWindow* w = &window;
  QObject::connect(window.result_list(), &ResultList::download_selected_requested, &window, [w, v] { download_selected_rows(*w, *v); });
  QObject::connect(window.result_list(), &ResultList::download_numbers_requested, &window, [w, v] { download_numbers(*w, *v); });
  QObject::connect(window.result_list(), &ResultList::check_editions_requested, &window,
                   [w, v] { check_folder_editions(*w, *v); });
  QObject::connect(window.result_list(), &ResultList::open_detail_requested, &window, [w, v](int row) { open_detail_page(*v, *w->result_list(), row); });
  QObject::connect(window.result_list(), &ResultList::export_requested, &window, [w] { export_result_list(*w->result_list(), w); });
  QObject::connect(window.result_list(), &ResultList::check_site_requested, &window, [w, v] { open_site_check(w, *v); });
  QObject::connect(window.address_box(), &AddressBox::double_clicked, &window, [v] { on_address_double_clicked(*v); });
  QObject::connect(window.download_button(), &QPushButton::clicked, &window, [v] { on_download_clicked(*v); });
  // MainWindow emits closing at most once, from closeEvent, so this runs once per window: the
  // window-destroyed handler first, then every running download is cancelled.
  QObject::connect(&window, &MainWindow::closing, &window, [v] {
    on_window_destroyed(*v);
    cancel_all_downloads();
  });
}

}  // namespace tolvaren
