// tolvaren-demo-site: serves the demo standards site until interrupted.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/demo_site.h"

namespace {

// Returns the status so that callers can write "return usage(...)". TOLVAREN_DEMO_PORT must expand
// to a string literal: it is pasted into this text and parsed by atoi in main.
int usage(FILE* out, int status) {
  std::fputs(
      "usage: tolvaren-demo-site [--port N] [--host ADDRESS] [--extra-standard TITLE]\n"
      "                          [--stall-files] [--changed-markers]\n"
      "  Serves an invented standards catalogue (default 127.0.0.1:" TOLVAREN_DEMO_PORT
      "; port 0 picks one).\n"
      "  --extra-standard TITLE  also lists a standard of that title (ASCII), id 1099\n"
      "  --stall-files           sends the first half of each file, then holds the rest\n"
      "  --changed-markers       the site after a redesign: the search elsewhere, every marker\n"
      "                          of its pages changed\n",
      out);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int port = std::atoi(TOLVAREN_DEMO_PORT);
  std::string address = "127.0.0.1";
  tolvaren::demo::DemoSiteOptions options;
  for (int i = 1; i < argc; ++i) {
    // An option that takes a value matches only when another argument follows. "--port" given last
    // falls through to the usage error.
    const bool has_value = i + 1 < argc;
    if (std::strcmp(argv[i], "--port") == 0 && has_value) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      // Trailing characters, negative values and values above 65535 are rejected. An empty value
      // parses as 0, which picks an ephemeral port.
      if (*end != '\0' || value < 0 || value > 65535) return usage(stderr, 2);
      port = static_cast<int>(value);
    } else if (std::strcmp(argv[i], "--host") == 0 && has_value) {
      address = argv[++i];
    } else if (std::strcmp(argv[i], "--extra-standard") == 0 && has_value) {
      // The name is empty, so the entry's title is just the given text. It must be added before
      // start_demo_site.
      tolvaren::demo::add_standard({1099, argv[++i], "", "2026-01-01"});
    } else if (std::strcmp(argv[i], "--changed-markers") == 0) {
      options.changed_markers = true;
    } else if (std::strcmp(argv[i], "--stall-files") == 0) {
      options.stall_files = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return usage(stdout, 0);
    } else {
      return usage(stderr, 2);
    }
  }
  // Interrupts are awaited here rather than handled asynchronously; the server threads inherit
  // the blocked mask, so the signal reaches sigwait.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // The mask must be blocked before start_demo_site creates any thread; a thread created earlier
  // would not inherit it and could receive the signal instead.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto site = tolvaren::demo::start_demo_site(port, address, options);
  if (!site) {
    std::fprintf(stderr, "tolvaren-demo-site: cannot listen on %s:%d\n", address.c_str(), port);
    return 1;
  }
  std::printf("tolvaren-demo-site: serving http://%s/\n", site->host().c_str());
  std::fflush(stdout);
  int signal_number = 0;
  // Blocks until SIGINT or SIGTERM arrives, then stops the site and waits for its thread.
  sigwait(&stop_signals, &signal_number);
  site->stop();
  site->wait();
  return 0;
}
