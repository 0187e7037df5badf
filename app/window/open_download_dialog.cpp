// The entry points of the download dialog: address conversion, and the dialogs as a group.
#include "app/window/open_download_dialog.h"

#include <QApplication>
#include <QWidget>

#include "app/window/download_dialog.h"
#include "text/charset.h"

namespace tolvaren {

void open_download_dialog(const Text& address, QWidget* parent, std::optional<std::string> title) {
  const std::string utf8 = gbk_to_utf8(address.view());
  if (utf8.empty()) return;
  auto* dialog = new DownloadDialog(utf8, parent, std::move(title));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  dialog->start();
}

void cancel_all_downloads() {
  // The open dialogs are the windows of this type; no list of our own to keep in step.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<DownloadDialog*>(window)) {
      dialog->cancel_download();
      dialog->close();
    }
  }
}

}  // namespace tolvaren
