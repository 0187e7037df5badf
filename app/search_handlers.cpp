// Starting a search: the search button and Enter in the search box.
#include "app/handlers.h"
#include "app/texts.h"
#include "app/workers.h"

namespace tolvaren {

void on_search_clicked(MainView& view) {
  const Text keyword = view.control_text(Control::编辑框_搜索);
  if (keyword.empty() || text_compare(keyword, texts::kPlaceholder) == 0) {
    view.show_message(texts::kNoKeyword);
    return;
  }
  view.set_control_text(Control::编辑框_下载地址, texts::kSearching);
  // The worker reads the keyword itself once it holds the lock.
  view.start_worker([&view] { search_worker(view); });
}

void on_search_key_released(MainView& view, int key_code) {
  if (key_code == kEnterKeyCode) on_search_clicked(view);
}

}  // namespace tolvaren
