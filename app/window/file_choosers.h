// The file choosers the window's features open: a folder for a batch, a file to export the list
// to, a file of standard numbers to load. Both are a PathChooser, modal; tests replace them with answers of their own.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tolvaren {

// The chosen folder, starting in `start`; empty when the user cancelled.
using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
// The chosen file to write, starting with `start` (a folder and a suggested name); empty when
// the user cancelled.
using SaveFileChooser = std::function<QString(QWidget* parent, const QString& start)>;

// The chosen existing file to read, starting in the folder `start`; empty when the user cancelled.
using OpenFileChooser = std::function<QString(QWidget* parent, const QString& start)>;

QString choose_folder(QWidget* parent, const QString& start);
QString choose_save_file(QWidget* parent, const QString& start);
QString choose_open_file(QWidget* parent, const QString& start);

// Replaces the choosers (an empty function restores the PathChooser).
void set_folder_chooser(FolderChooser chooser);
void set_save_file_chooser(SaveFileChooser chooser);
void set_open_file_chooser(OpenFileChooser chooser);

}  // namespace tolvaren
