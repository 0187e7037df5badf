// The program's message box ("信息：", the text, one OK button, no icon) and the fatal-error
// reporter built on it.
#pragma once

#include <QString>
#include <string_view>

namespace tolvaren {

// Shows the box and returns when the user dismisses it. On the GUI thread it is modal for the
// whole program; from another thread it is shown without modality on the GUI thread and only
// the caller waits, so the window stays usable. Returns at once for a stopped worker (also when
// it is stopped while waiting) and when no QApplication exists.
void show_info_box(const QString& text);

// A FatalReporter (text/text.h): writes the GBK report to standard error and shows it in the
// message box when a QApplication exists and the caller is not a stopped worker.
void report_fatal_in_box(std::string_view gbk_what);

}  // namespace tolvaren
