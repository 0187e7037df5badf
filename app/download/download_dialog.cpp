// The download dialog (first stage: the entry points).
#include "app/download/download_dialog.h"

#include <QWidget>

namespace tolvaren {

void open_download_dialog(const Text& address, QWidget* parent) {
  (void)address;
  (void)parent;
}

void cancel_all_downloads() {}

}  // namespace tolvaren
