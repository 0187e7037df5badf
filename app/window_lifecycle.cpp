// The window's own created and destroyed events.
#include "app/handlers.h"
#include "app/shared_state.h"

namespace tolvaren {

void on_window_created(MainView& view) {
  g_lock.store(view.create_lock());
  view.set_focus(Control::编辑框_下载地址);
}

void on_window_destroyed(MainView& view) {
  view.end_worker(g_worker.load());
  view.delete_lock(g_lock.load());
}

}  // namespace tolvaren
