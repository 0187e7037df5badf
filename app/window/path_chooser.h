// A small chooser for a folder, or for a file to write in a folder: a tree of folders, the chosen
// folder's path (which the user may also type) and, for a file, its name. It stands in for Qt's
// file dialog, which writes a settings file of its own (QtProject.conf) whenever one is destroyed.
#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QLineEdit;
class QTreeView;

namespace tolvaren {

class PathChooser : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { folder, save_file };

  // Starts in `folder` (the home folder when it does not exist) with `file_name` in the name
  // field (save_file only).
  PathChooser(Mode mode, const QString& title, const QString& folder, const QString& file_name,
              QWidget* parent = nullptr);

  // The chosen folder, or the chosen file's path; valid once accepted.
  QString chosen() const { return chosen_; }
  QLineEdit* folder_field() const { return folder_field_; }
  QLineEdit* name_field() const { return name_field_; }  // nullptr for a folder

  void accept() override;

 private:
  void show_folder(const QString& folder);

  const Mode mode_;
  QFileSystemModel* model_;
  QTreeView* tree_;
  QLineEdit* folder_field_;
  QLineEdit* name_field_ = nullptr;
  QString chosen_;
};

}  // namespace tolvaren
