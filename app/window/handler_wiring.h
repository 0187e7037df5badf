// Binds the window's user actions to the logic's handlers (app/handlers.h).
#pragma once

#include "app/window/main_window.h"
#include "app/window/qt_main_view.h"

namespace tolvaren {

// Connects every control event that has an effect to its handler, run with `view` on the GUI
// thread, and the window's closing to the window-destroyed handler followed by the cancelling of
// running downloads. Requires: `view` outlives `window`.
void connect_handlers(MainWindow& window, QtMainView& view);

}  // namespace tolvaren
