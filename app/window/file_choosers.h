// The file choosers the window's features open: a folder for a batch, a file to export the list
// to, a file of standard numbers to load. Both are a PathChooser, modal; tests replace them with answers of their own.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tolvaren {

// The chosen folder, starting in `start`, under the chooser's `title` (what the folder is
// for); empty when the user cancelled.
using FolderChooser = std::function<QString(QWidget* parent, const QString& start, const QString& title)>;
// The chosen file to write, starting with `start` (a folder and a suggested name); empty when
// the user cancelled.
using SaveFileChooser = std::function<QString(QWidget* parent, const QString& start)>;

// The chosen existing file to read, starting in the folder `start`; empty when the user cancelled.
using OpenFileChooser = std::function<QString(QWidget* parent, const QString& start)>;

// The title of the folder chooser of a batch, and of 查新's (the folder to check).
inline constexpr const char* kSaveFolderTitle = "选择保存文件夹";
inline constexpr const char* kCheckFolderTitle = "选择要查新的文件夹";

QString choose_folder(QWidget* parent, const QString& start, const QString& title = QString::fromUtf8(kSaveFolderTitle));
QString choose_save_file(QWidget* parent, const QString& start);
QString choose_open_file(QWidget* parent, const QString& start);

// Replaces the choosers (an empty function restores the PathChooser).
void set_folder_chooser(FolderChooser chooser);
void set_save_file_chooser(SaveFileChooser chooser);
void set_open_file_chooser(OpenFileChooser chooser);

}  // namespace tolvaren
