// Windows calls the console control handler on a thread of its own; it sets the flag and says
// the event is handled, so the run winds down instead of being killed. Closing the console gives
// a few seconds only: the handler waits there for the run to end.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "cli/interrupt_signal.h"

namespace tolvaren::cli {

namespace {

constexpr int kSigint = 2;
constexpr int kSigterm = 15;
constexpr int kSigpipe = 13;

std::atomic<bool>* g_interrupted = nullptr;
std::atomic<int> g_signal{0};

BOOL WINAPI on_control(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_signal.store(kSigint);
      g_interrupted->store(true);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_signal.store(kSigterm);
      g_interrupted->store(true);
      // Returning ends the process at once: give the run its moment to keep its .part files.
      std::this_thread::sleep_for(std::chrono::seconds(4));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void watch_for_interrupts(std::atomic<bool>& interrupted) {
  g_interrupted = &interrupted;
  ::SetConsoleCtrlHandler(on_control, TRUE);
}

int exit_code_after_interrupt(int code) {
  return g_signal.load() != 0 ? 128 + g_signal.load() : code;
}

void end_for_closed_output() { std::_Exit(128 + kSigpipe); }

}  // namespace tolvaren::cli
