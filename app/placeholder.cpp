// The search box's placeholder: shown while the box is empty and has no focus.
#include "app/handlers.h"
#include "app/texts.h"

namespace tolvaren {

void on_search_box_focus_in(MainView& view) {
  if (text_compare(view.control_text(Control::编辑框_搜索), texts::kPlaceholder) == 0) {
    view.set_control_text(Control::编辑框_搜索, Text(""));
  }
}

void on_search_box_focus_out(MainView& view) {
  if (view.control_text(Control::编辑框_搜索).empty()) {
    view.set_control_text(Control::编辑框_搜索, texts::kPlaceholder);
  }
}

}  // namespace tolvaren
