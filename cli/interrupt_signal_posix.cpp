#include <signal.h>

#include <cstdlib>

#include "cli/interrupt_signal.h"

namespace tolvaren::cli {

namespace {

std::atomic<bool>* g_interrupted = nullptr;
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

void on_interrupt(int signal) {
  g_signal.store(signal);
  g_interrupted->store(true);
}

}  // namespace

void watch_for_interrupts(std::atomic<bool>& interrupted) {
  g_interrupted = &interrupted;
  // Without SA_RESTART: a signal also ends a blocking open(2) of a FIFO that has no writer.
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed output ends in a write error (EPIPE), noticed where it happens, not a death in the
  // middle of a download; the run then ends by SIGPIPE (end_for_closed_output).
  signal(SIGPIPE, SIG_IGN);
}

int exit_code_after_interrupt(int code) {
  return g_signal.load() != 0 ? 128 + g_signal.load() : code;
}

void end_for_closed_output() {
  signal(SIGPIPE, SIG_DFL);
  raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);
}

}  // namespace tolvaren::cli
