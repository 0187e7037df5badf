// Opening download dialogs, and cancelling them as a group. The dialog (DownloadDialog,
// download_dialog.h) asks where to save a download address, then fetches it on its own thread
// with a progress bar and a Cancel button. It stands in for a system file-download dialog.
//
// Key flow: the dialog first reads the reply headers to learn the file name and size, then opens
// a save dialog (PathChooser, Qt's standard file dialog) in the user's Downloads folder with
// the suggested name preselected in the name field, so Enter accepts it. An existing file of
// that name is never overwritten silently: the user chooses Replace, Keep both ("name (1).ext")
// or Cancel. The file arrives as "NAME.part" and is renamed when complete; a failed or cancelled
// download keeps the .part, and the next download of the same address to the same name resumes
// it while the server still has the same file.
#pragma once

#include <optional>
#include <string>

#include "app/window/download_dialog.h"
#include "text/text.h"

class QWidget;

namespace tolvaren {

// Opens a download dialog for a GBK address (the platform's OEM code page 936 as well); does
// nothing when it cannot be converted. With the `origin` the address was resolved from, the
// dialog suggests a name built from its title and records both in the folder's index. Returns at once; the dialog lives
// until it is closed. Requires the GUI thread. Several dialogs may run at once.
void open_download_dialog(const Text& address, QWidget* parent = nullptr,
                          std::optional<DownloadOrigin> origin = std::nullopt);

// Cancels every running download of every download window (the dialogs and the download lists,
// download_window.h) and keeps their .part files, then closes the windows; the main window calls
// it when it closes. Requires the GUI thread; returns when the download threads have stopped.
void cancel_all_downloads();

}  // namespace tolvaren
