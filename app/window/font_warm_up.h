// Loading the platform's font configuration ahead of the first text, on a thread of its own
// while the application connects to the display.
#pragma once

namespace tolvaren {

// Loads what the first font look-up would load; safe on any thread, before QApplication exists.
void warm_up_font_configuration();

}  // namespace tolvaren
