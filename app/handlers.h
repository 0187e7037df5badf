// The window's event handlers. Each runs on the GUI thread, uses the window only through
// MainView and returns at once: network work goes to a worker thread (app/workers.h).
#pragma once

#include "app/main_view.h"

namespace tolvaren {

inline constexpr int kEnterKeyCode = 13;

// Window created: creates g_lock and gives the address box the focus, so the search box keeps
// showing its placeholder.
void on_window_created(MainView& view);
// Window about to be destroyed: stops the latest worker and deletes g_lock.
void on_window_destroyed(MainView& view);

// Search box got focus: empties it when it shows the placeholder exactly.
void on_search_box_focus_in(MainView& view);
// Search box lost focus: shows the placeholder when it is empty (blanks count as text).
void on_search_box_focus_out(MainView& view);

// Search button: rejects an empty keyword or the placeholder with a message; otherwise shows
// the searching status and starts search_worker.
void on_search_clicked(MainView& view);
// Key released in the search box: Enter (13) acts as the search button; other keys do nothing.
void on_search_key_released(MainView& view, int key_code);

// Result list double-clicked: stores the selected row's column 1 in g_selected_link, shows the
// resolving status and starts resolve_worker on a copy of it; an empty link gives a message.
void on_result_double_clicked(MainView& view);

// Address box double-clicked: when it holds an address (first four bytes exactly "http"),
// copies it to the clipboard and shows the balloon tip at the mouse; nothing when copying fails.
void on_address_double_clicked(MainView& view);
// Download button: when the address box holds an address, hands it to start_download.
void on_download_clicked(MainView& view);

}  // namespace tolvaren
