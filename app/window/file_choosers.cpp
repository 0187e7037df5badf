#include "app/window/file_choosers.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace tolvaren {

namespace {

FolderChooser& folder_chooser() {
  static FolderChooser chooser;
  return chooser;
}

SaveFileChooser& save_file_chooser() {
  static SaveFileChooser chooser;
  return chooser;
}

}  // namespace

QString choose_folder(QWidget* parent, const QString& start) {
  if (folder_chooser()) return folder_chooser()(parent, start);
  return QFileDialog::getExistingDirectory(
      parent, QStringLiteral("选择保存文件夹"), start,
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

QString choose_save_file(QWidget* parent, const QString& start) {
  if (save_file_chooser()) return save_file_chooser()(parent, start);
  return QFileDialog::getSaveFileName(parent, QStringLiteral("导出列表"), start,
                                      QStringLiteral("CSV 文件 (*.csv)"), nullptr,
                                      QFileDialog::DontUseNativeDialog);
}

void set_folder_chooser(FolderChooser chooser) { folder_chooser() = std::move(chooser); }
void set_save_file_chooser(SaveFileChooser chooser) { save_file_chooser() = std::move(chooser); }

QString downloads_folder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QDir::homePath();
  return folder;
}

}  // namespace tolvaren
