// The chooser of a folder, of a file to write in a folder or of an existing file to read: Qt's standard file dialog (the
// desktop's own where the platform offers one). What Tolvaren adds to it, in Qt's own dialog:
// the typed or suggested name is taken literally (never trimmed, never expanded as "~user" or
// "$VAR", never read as a path unless it holds a "/"), an existing file is replaced only after
// a question, and a link or anything but a plain file is never chosen to write to. Qt keeps the
// dialog's state (QtProject.conf) in Tolvaren's settings folder, nowhere else.
#pragma once

#include <QFileDialog>
#include <QString>

class QLineEdit;

namespace tolvaren {

// No Q_OBJECT: Qt shows the desktop's own dialog only for a QFileDialog whose class name is
// QFileDialog's; tests find a chooser as a QFileDialog.
class PathChooser : public QFileDialog {
 public:
  enum class Mode { folder, save_file, open_file };

  // Starts in `folder` (the home folder when it does not exist) with `file_name` in the name
  // field (save_file only).
  PathChooser(Mode mode, const QString& title, const QString& folder, const QString& file_name,
              QWidget* parent = nullptr);

  // The chosen folder, or the chosen file's path; valid once accepted.
  QString chosen() const { return chosen_; }
  // The name field of Qt's own dialog; nullptr under the desktop's dialog.
  QLineEdit* name_field() const;

  void accept() override;

 private:
  // The path the name field names in the shown folder, literally; empty after telling the user
  // why there is none.
  QString typed_path();
  void accept_desktop_choice();

  const Mode mode_;
  QString chosen_;
};

// Points Qt's own settings (QSettings of the user scope, where QFileDialog keeps its state) at
// Tolvaren's settings folder. GUI thread; PathChooser calls it before each dialog exists.
void keep_qt_settings_in_our_folder();

}  // namespace tolvaren
