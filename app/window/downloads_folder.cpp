/*
 * Returns the platform's download folder after creating it; the home folder when none is known or
 * mkpath fails.
 */
#include "app/window/downloads_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace tolvaren {

QString downloads_folder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QDir::homePath();
  return folder;
}

}  // namespace tolvaren
