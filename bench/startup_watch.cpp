// startup_watch: times a window program's start-up from outside, for bench/compare.
//   startup_watch [--timeout SECONDS] PROGRAM [ARGS...]
// Connects to the X server in DISPLAY (Xvfb in the benchmark), watches the root window for a
// top-level window being mapped, starts PROGRAM, and stops the clock at the first MapNotify of a
// window that is not override-redirect. Then ends the program (SIGTERM, SIGKILL after 2 s) and
// prints "mapped_ms=M cpu_ms=C": the wall time from the start of the process to its window being
// shown, and the CPU time the program used in all (user + system, as reported at its end).
// Exit status 1 when the program ends or the time-out passes before a window is shown.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

struct ConnectionCloser {
  void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Ends the child and returns its total CPU time in milliseconds (-1 when it cannot be reaped).
double end_child(pid_t child) {
  kill(child, SIGTERM);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
  int status = 0;
  rusage usage{};
  while (true) {
    const pid_t got = wait4(child, &status, WNOHANG, &usage);
    if (got == child) break;
    if (got < 0) return -1;
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      if (wait4(child, &status, 0, &usage) != child) return -1;
      break;
    }
    usleep(2000);
  }
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  double timeout_s = 30;
  if (argc > 2 && std::strcmp(argv[1], "--timeout") == 0) {
    timeout_s = std::atof(argv[2]);
    first = 3;
  }
  if (first >= argc) {
    std::fputs("usage: startup_watch [--timeout SECONDS] PROGRAM [ARGS...]\n", stderr);
    return 2;
  }

  // A busy X server that has just seen a client go can refuse a connection now and then: retry.
  Connection connection;
  for (int attempt = 0; attempt < 10; ++attempt) {
    connection.reset(xcb_connect(nullptr, nullptr));
    if (!xcb_connection_has_error(connection.get())) break;
    usleep(100 * 1000);
  }
  if (const int code = xcb_connection_has_error(connection.get())) {
    std::fprintf(stderr, "startup_watch: cannot connect to the X server (DISPLAY), error %d\n", code);
    return 2;
  }
  xcb_connection_t* c = connection.get();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Checked, so the selection is in force before the program starts.
  std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(
      xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)));
  if (error) {
    std::fputs("startup_watch: cannot watch the root window\n", stderr);
    return 2;
  }

  const int x_fd = xcb_get_file_descriptor(c);
  fcntl(x_fd, F_SETFD, fcntl(x_fd, F_GETFD) | FD_CLOEXEC);

  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("startup_watch: fork");
    return 2;
  }
  if (child == 0) {
    // The X connection closes on exec (close-on-exec below): xcb_disconnect here would shut the
    // shared socket down for the watcher too.
    std::freopen("/dev/null", "w", stdout);
    execvp(argv[first], argv + first);
    std::perror("startup_watch: exec");
    _exit(127);
  }

  const Clock::time_point deadline = start + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(timeout_s));
  pollfd fd{x_fd, POLLIN, 0};
  double mapped_ms = -1;
  while (mapped_ms < 0) {
    std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(xcb_poll_for_event(c));
    if (event) {
      if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        if (!map->override_redirect) mapped_ms = milliseconds(Clock::now() - start);
      }
      continue;
    }
    if (xcb_connection_has_error(c)) break;
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fputs("startup_watch: the program ended before showing a window\n", stderr);
      return 1;
    }
    const Clock::time_point now = Clock::now();
    if (now >= deadline) break;
    poll(&fd, 1, static_cast<int>(std::min(50.0, milliseconds(deadline - now)) + 1));
  }
  const double cpu_ms = end_child(child);
  if (mapped_ms < 0) {
    std::fputs("startup_watch: no window shown in time\n", stderr);
    return 1;
  }
  std::printf("mapped_ms=%.1f cpu_ms=%.0f\n", mapped_ms, cpu_ms);
  return 0;
}
