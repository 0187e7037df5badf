/*
 * Each choose_ function first calls a replaceable function held in a function-local static, and
 * opens a modal PathChooser only when that function is empty. The setters overwrite the same
 * statics, so a test's answer applies to every later call until an empty function is set.
 */
#include "app/window/file_choosers.h"

#include <QDir>
#include <QFileInfo>

#include "app/window/path_chooser.h"

namespace tolvaren {

namespace {

// Function-local statics are built on first use, so choosers and setters share one object
// regardless of initialisation order across files.
FolderChooser& folder_chooser() {
  static FolderChooser chooser;
  return chooser;
}

SaveFileChooser& save_file_chooser() {
  static SaveFileChooser chooser;
  return chooser;
}

OpenFileChooser& open_file_chooser() {
  static OpenFileChooser chooser;
  return chooser;
}

}  // namespace

QString choose_folder(QWidget* parent, const QString& start, const QString& title) {
  if (folder_chooser()) return folder_chooser()(parent, start, title);
  PathChooser chooser(PathChooser::Mode::folder, title, start, QString(), parent);
  return chooser.exec() == QDialog::Accepted ? chooser.chosen() : QString();
}

QString choose_save_file(QWidget* parent, const QString& start) {
  if (save_file_chooser()) return save_file_chooser()(parent, start);
  // start is split into its folder and file name; e.g. /home/a/list.csv opens /home/a with
  // list.csv suggested.
  const QFileInfo suggested(start);
  PathChooser chooser(PathChooser::Mode::save_file, QStringLiteral("导出列表"),
                      suggested.absolutePath(), suggested.fileName(), parent);
  return chooser.exec() == QDialog::Accepted ? chooser.chosen() : QString();
}

QString choose_open_file(QWidget* parent, const QString& start) {
  if (open_file_chooser()) return open_file_chooser()(parent, start);
  PathChooser chooser(PathChooser::Mode::open_file, QStringLiteral("载入编号列表"), start, QString(),
                      parent);
  return chooser.exec() == QDialog::Accepted ? chooser.chosen() : QString();
}

void set_folder_chooser(FolderChooser chooser) { folder_chooser() = std::move(chooser); }
void set_save_file_chooser(SaveFileChooser chooser) { save_file_chooser() = std::move(chooser); }
void set_open_file_chooser(OpenFileChooser chooser) { open_file_chooser() = std::move(chooser); }

}  // namespace tolvaren
