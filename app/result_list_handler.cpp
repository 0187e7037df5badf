// Double-click on a result row: resolve that hit's download address on a worker.
#include "app/handlers.h"
#include "app/shared_state.h"
#include "app/texts.h"
#include "app/workers.h"

namespace tolvaren {

void on_result_double_clicked(MainView& view) {
  g_selected_link = view.list_cell_text(view.list_selected_row(), 1);
  view.set_control_text(Control::编辑框_下载地址, texts::kResolving);
  if (g_selected_link.empty()) {
    view.show_message(texts::kNoLink);
    return;
  }
  // The worker gets its own copy: a later double-click replaces g_selected_link on this thread
  // while this worker may still be reading the link.
  view.start_worker([&view, link = g_selected_link] { resolve_worker(view, link); });
}

}  // namespace tolvaren
