// The demo standards site: a small invented catalogue served over HTTP, with the search page,
// detail pages, download pages and files that the program works with. Runs in-process (tests)
// or as the tolvaren-demo-site program.
#pragma once

#include <memory>
#include <string>

namespace tolvaren::demo {

struct DemoSiteOptions {
  // Every file stops after its first half until the client leaves or the site stops: a
  // download that is under way for as long as a test needs (tolvaren-demo-site --stall-files).
  bool stall_files = false;
  // The site after a redesign: the search at another address and every marker of the results,
  // detail and download pages changed (tolvaren-demo-site --changed-markers).
  bool changed_markers = false;
};

// A running site; destroying it stops the site and waits for its server thread.
class DemoSite {
 public:
  ~DemoSite();
  DemoSite(const DemoSite&) = delete;
  DemoSite& operator=(const DemoSite&) = delete;

  int port() const;
  std::string host() const;  // "ADDRESS:PORT", the site host the program is configured with
  void stop();               // stops serving; safe to call more than once
  void wait();               // blocks until the site has stopped

 private:
  struct Impl;
  explicit DemoSite(std::unique_ptr<Impl> impl);
  friend std::unique_ptr<DemoSite> start_demo_site(int port, const std::string& address,
                                                   const DemoSiteOptions& options);
  std::unique_ptr<Impl> impl_;
};

// Starts the site on address:port (port 0: an ephemeral port) and returns once it accepts
// connections; nullptr when the port cannot be bound.
std::unique_ptr<DemoSite> start_demo_site(int port = 0, const std::string& address = "127.0.0.1",
                                          const DemoSiteOptions& options = {});

}  // namespace tolvaren::demo
