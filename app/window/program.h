// Start-up and shut-down of the program: the window with its handlers, the event loop, and an
// ending that never waits for workers.
#pragma once

#include <functional>

namespace tolvaren {

class MainWindow;

// Runs the program and ends the process (it does not return). Registers the exit routine,
// creates the window, runs the window-created handler, shows the window and runs the event loop
// until the window closes; then runs the exit routine and ends the process at once with the
// loop's exit code, so detached workers are neither waited for nor torn down under their feet.
// `after_show`, when given, runs once the window has been shown (benchmarks hook in here).
[[noreturn]] void run_program(int argc, char** argv,
                              const std::function<void(MainWindow&)>& after_show = {});

}  // namespace tolvaren
