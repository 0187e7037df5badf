#include "app/window/path_chooser.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>

#include "app/window/from_utf8.h"
#include "files/file_system.h"
#include "settings/settings_file.h"

namespace tolvaren {

namespace {

// The parent, after Qt's settings were pointed at our folder: QFileDialog reads them as it is
// built and writes them as it goes.
QWidget* with_qt_settings_in_our_folder(QWidget* parent) {
  keep_qt_settings_in_our_folder();
  return parent;
}

}  // namespace

void keep_qt_settings_in_our_folder() {
  const std::filesystem::path file = SettingsFile::user().path();
  if (file.empty()) return;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     from_utf8(utf8_of(file.parent_path())));
}

PathChooser::PathChooser(Mode mode, const QString& title, const QString& folder,
                         const QString& file_name, QWidget* parent)
    : QFileDialog(with_qt_settings_in_our_folder(parent), title), mode_(mode) {
  if (mode_ == Mode::folder) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setAcceptMode(QFileDialog::AcceptOpen);
  } else if (mode_ == Mode::open_file) {
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
  } else {
    setFileMode(QFileDialog::AnyFile);
    setAcceptMode(QFileDialog::AcceptSave);
  }
  setDirectory(QFileInfo(folder).isDir() ? QDir(folder).absolutePath() : QDir::homePath());
  if (mode_ == Mode::save_file) {
    // Set as the field's text, not through selectFile, which reads a name as a path.
    if (QLineEdit* field = name_field()) {
      field->setText(file_name);
      const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
      field->setSelection(0, static_cast<int>(dot > 0 ? dot : file_name.size()));
    } else {
      selectFile(file_name);
    }
  }
}

QLineEdit* PathChooser::name_field() const {
  // Qt builds its own dialog's widgets only when the desktop offers no dialog.
  return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QString PathChooser::typed_path() {
  const QString typed = name_field()->text();
  const QString folder = directory().absolutePath();
  if (typed.isEmpty() || typed == QLatin1String(".")) {
    if (mode_ == Mode::folder) return folder;
    QMessageBox::warning(this, windowTitle(), QStringLiteral("请输入文件名。"));
    return {};
  }
  // filePath keeps an absolute path as it is and puts a name, "~news" or "$HOME" as much as
  // any other, in the folder.
  return QDir(folder).filePath(typed);
}

void PathChooser::accept() {
  if (name_field() == nullptr) {
    accept_desktop_choice();
    return;
  }
  const QString path = typed_path();
  if (path.isEmpty()) return;
  const QFileInfo target(path);
  if (mode_ == Mode::folder) {
    if (!target.isDir()) {
      QMessageBox::warning(this, windowTitle(), QStringLiteral("文件夹不存在：") + path);
      return;
    }
    chosen_ = QDir::cleanPath(target.absoluteFilePath());
    QDialog::accept();
    return;
  }
  // A folder typed as the name is opened, as Qt's dialog does.
  if (target.isDir() && !target.isSymLink()) {
    setDirectory(target.absoluteFilePath());
    name_field()->clear();
    return;
  }
  if (mode_ == Mode::open_file) {
    if (!target.isFile()) {
      QMessageBox::warning(this, windowTitle(), QStringLiteral("文件不存在：") + path);
      return;
    }
    chosen_ = target.absoluteFilePath();
    QDialog::accept();
    return;
  }
  if (!target.dir().exists() || target.fileName().isEmpty() || target.fileName() == QLatin1String("..")) {
    QMessageBox::warning(this, windowTitle(), QStringLiteral("请输入文件名。"));
    return;
  }
  if (target.exists() || target.isSymLink()) {
    if (target.isSymLink() || !target.isFile()) {
      QMessageBox::warning(this, windowTitle(), QStringLiteral("不能保存为：") + path);
      return;
    }
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("%1 已存在。\n要替换它吗？").arg(target.fileName())) !=
        QMessageBox::Yes) {
      return;
    }
  }
  chosen_ = target.absoluteFilePath();
  QDialog::accept();
}

void PathChooser::accept_desktop_choice() {
  // The desktop's dialog has taken the name as typed and asked before replacing a file.
  const QString path = selectedFiles().value(0);
  const QFileInfo target(path);
  if (path.isEmpty()) return;
  if (mode_ == Mode::save_file && (target.isSymLink() || (target.exists() && !target.isFile()))) {
    QMessageBox::warning(this, windowTitle(), QStringLiteral("不能保存为：") + path);
    QFileDialog::reject();
    return;
  }
  chosen_ = path;
  QFileDialog::accept();
}

}  // namespace tolvaren
