/*
 * Serves the demo site with cpp-httplib on a background thread. start_demo_site binds the port,
 * registers the routes for the chosen marker set, runs the accept loop on its own thread and waits
 * until that loop is running. DemoSite owns the server and the thread through Impl, and stops and
 * joins them when it is destroyed. Each route looks the standard up in the catalogue and renders
 * its page through pages.h. Download pages take the host for the file link from the request's Host
 * header, and fall back to the bound address.
 */
#include "tools/demo_site/demo_site.h"

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "tools/demo_site/catalogue.h"
#include "tools/demo_site/keyword.h"
#include "tools/demo_site/pages.h"

namespace tolvaren::demo {

namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";

// Accepts only 1 to 9 decimal digits, so stoi can neither throw nor overflow: the largest accepted
// value is 999999999. Anything else gives -1, an id that no shown entry uses.
int to_id(const std::string& digits) {
  if (digits.empty() || digits.size() > 9) return -1;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
  }
  return std::stoi(digits);
}

// A missing page answers 404 with an empty body, as the real site does for a search without hits.
void not_found(httplib::Response& res) {
  res.status = 404;
  res.set_content("", kHtml);
}

void add_routes(httplib::Server& server, const std::string& fallback_host, const DemoSiteOptions& options) {
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    // The front page is the search for " ", which matches the whole catalogue.
    res.set_content(results_page(search_catalogue(" ")), kHtml);
  });
  const bool changed = options.changed_markers;
  // Only one search path is registered: /search.aspx?Keyword=... normally, or
  // /query/list.aspx?kw=... on the redesigned site.
  server.Get(changed ? "/query/list.aspx" : "/search.aspx", [changed](const httplib::Request& req,
                                                                     httplib::Response& res) {
    const auto hits =
        search_catalogue(decode_keyword(query_value(req.target, changed ? "kw" : "Keyword")));
    if (hits.empty()) return not_found(res);
    res.set_content(changed ? changed_results_page(hits) : results_page(hits), kHtml);
  });
  server.Get(R"(/std/(\d+)\.html)", [changed](const httplib::Request& req, httplib::Response& res) {
    const Standard* s = find_standard(to_id(req.matches[1]));
    if (s == nullptr) return not_found(res);
    res.set_content(changed ? changed_detail_page(*s) : detail_page(*s), kHtml);
  });
  server.Get("/get/dl.aspx", [fallback_host, changed](const httplib::Request& req,
                                                      httplib::Response& res) {
    // On the plain site this route always answers 404; only the redesigned site links to it.
    const Standard* s = changed ? find_standard(to_id(query_value(req.target, "doc"))) : nullptr;
    if (s == nullptr) return not_found(res);
    std::string host = req.get_header_value("Host");
    if (host.empty()) host = fallback_host;
    res.set_content(changed_download_page(*s, host), kHtml);
  });
  server.Get("/down.aspx", [fallback_host](const httplib::Request& req, httplib::Response& res) {
    const Standard* s = find_standard(to_id(query_value(req.target, "id")));
    if (s == nullptr) return not_found(res);
    std::string host = req.get_header_value("Host");
    if (host.empty()) host = fallback_host;
    res.set_content(download_page(*s, host), kHtml);
  });
  // The server is captured by reference; it lives in the heap-allocated Impl for as long as its
  // routes can run.
  server.Get(R"(/files/(\d+)\.pdf)", [&server, options](const httplib::Request& req, httplib::Response& res) {
    const Standard* s = find_standard(to_id(req.matches[1]));
    if (s == nullptr) return not_found(res);
    res.set_header("Content-Disposition",
                   "attachment; filename=\"" + standard_file_name(*s) + "\"");
    // A validator, as real sites send one: it lets an interrupted download resume.
    res.set_header("ETag", file_etag(*s));
    if (!options.stall_files) return res.set_content(standard_file(*s), "application/pdf");
    const std::string file = standard_file(*s);
    // When stalling, the first call sends half the file, so a 900-byte file sends 450 bytes and
    // then holds. Each later call waits 100 ms and reports failure only once the client has gone
    // or the server has stopped, and that failure ends the response.
    res.set_content_provider(file.size(), "application/pdf",
                             [file, &server](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) return sink.write(file.data(), file.size() / 2);
                               std::this_thread::sleep_for(std::chrono::milliseconds(100));
                               return sink.is_writable() && server.is_running();
                             });
  });
}

}  // namespace

// The server, the thread running its accept loop, and the bound address and port. The port is -1
// or 0 when binding fails.
struct DemoSite::Impl {
  httplib::Server server;
  std::thread thread;
  std::string address;
  int port = 0;
};

DemoSite::DemoSite(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// stop comes first: without it, join would block for as long as the accept loop runs.
DemoSite::~DemoSite() {
  stop();
  wait();
}

int DemoSite::port() const { return impl_->port; }

std::string DemoSite::host() const { return impl_->address + ":" + std::to_string(impl_->port); }

void DemoSite::stop() { impl_->server.stop(); }

void DemoSite::wait() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::unique_ptr<DemoSite> start_demo_site(int port, const std::string& address,
                                          const DemoSiteOptions& options) {
  auto impl = std::make_unique<DemoSite::Impl>();
  impl->address = address;
  // httplib's default SO_REUSEPORT would let a second site share a busy port and split the
  // requests between the two; SO_REUSEADDR alone still allows a quick restart.
  impl->server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // Port 0 lets httplib choose a port and return it. An explicit port that cannot be bound is
  // marked -1.
  if (port == 0) {
    impl->port = impl->server.bind_to_any_port(address);
  } else if (impl->server.bind_to_port(address, port)) {
    impl->port = port;
  } else {
    impl->port = -1;
  }
  // Failing here leaves no thread behind and no routes registered.
  if (impl->port <= 0) return nullptr;
  add_routes(impl->server, address + ":" + std::to_string(impl->port), options);
  // The socket listens from the bind on, so clients can connect before the accept loop runs.
  httplib::Server& server = impl->server;
  // The thread holds a reference into Impl. Impl moves into DemoSite only by unique_ptr, so the
  // server's address stays the same.
  impl->thread = std::thread([&server] { server.listen_after_bind(); });
  // stop() only reaches a server whose accept loop runs; wait for it so an early stop works.
  for (int i = 0; i < 5000 && !server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::unique_ptr<DemoSite>(new DemoSite(std::move(impl)));
}

}  // namespace tolvaren::demo
