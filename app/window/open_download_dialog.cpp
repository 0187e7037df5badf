// The entry points of the download dialog: address conversion, and the dialogs as a group.
#include "app/window/open_download_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app/window/download_dialog.h"
#include "app/window/download_window.h"
#include "text/charset.h"

namespace tolvaren {

void open_download_dialog(const Text& address, QWidget* parent, std::optional<DownloadOrigin> origin) {
  const std::string utf8 = gbk_to_utf8(address.view());
  if (utf8.empty()) return;
  auto* dialog = new DownloadDialog(utf8, parent, std::move(origin));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  dialog->start();
}

void cancel_all_downloads() {
  // The open download windows are the top-level windows that download; no list of our own to
  // keep in step. All stop before any closes, so none waits for another's threads.
  QList<QPointer<QWidget>> stopped;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* downloads = dynamic_cast<DownloadWindow*>(window)) {
      downloads->stop_downloads();
      stopped.append(window);
    }
  }
  for (const QPointer<QWidget>& window : stopped) {
    if (window) window->close();
  }
}

}  // namespace tolvaren
