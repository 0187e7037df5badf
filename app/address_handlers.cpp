// Using a resolved address: copy it (double-click on the address box) or download it.
#include "app/handlers.h"
#include "app/texts.h"

namespace tolvaren {

namespace {

// Status texts never pass: an address begins with exactly "http" (upper case does not count).
bool is_address(const Text& text) { return text_compare(text_left(text, 4), "http") == 0; }

}  // namespace

// Both handlers act on the text they tested: reading the box a second time could pick up a
// status text that a worker wrote in between.
void on_address_double_clicked(MainView& view) {
  const Text address = view.control_text(Control::编辑框_下载地址);
  if (!is_address(address)) return;
  if (!view.copy_to_clipboard(address)) return;
  const ScreenPoint mouse = view.mouse_position();
  view.show_balloon_tip(mouse.x, mouse.y, texts::kAddressCopied);
}

void on_download_clicked(MainView& view) {
  const Text address = view.control_text(Control::编辑框_下载地址);
  if (is_address(address)) view.start_download(address);
}

}  // namespace tolvaren
