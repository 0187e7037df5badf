// How the user stops a run: Ctrl+C and SIGTERM on Linux (interrupt_signal_posix.cpp), Ctrl+C,
// Ctrl+Break and closing the console on Windows (interrupt_signal_win32.cpp). Either way the
// run is asked to stop through a flag and winds down as it does for Ctrl+C (a .part is kept).
#pragma once

#include <atomic>

namespace tolvaren::cli {

// Sets `interrupted` when the user asks the program to stop (a second request while it winds
// down is ignored like the first). Also makes a closed output pipe a write error rather than
// the end of the process. Call once, before any thread starts.
void watch_for_interrupts(std::atomic<bool>& interrupted);

// The exit code of a run that `code` ended after an interrupt: 128 plus the signal's number
// (130 for Ctrl+C, on Windows too); `code` itself when no signal came.
int exit_code_after_interrupt(int code);

// Ends the program the way a closed output pipe ends it (SIGPIPE on Linux; exit code 141 on
// Windows, which has no such signal).
[[noreturn]] void end_for_closed_output();

}  // namespace tolvaren::cli
