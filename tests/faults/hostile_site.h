// A loopback web site that misbehaves on demand, a layer over the raw test server: each request
// target gets a handler that owns the raw connection, so it can refuse to answer, stall, drip,
// reset or send any bytes at all. Every connection runs on its own thread, so a stalled one
// never holds up the next request. Also ports that fail before HTTP begins.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/raw_http_server.h"

namespace tolvaren::testing {

// One accepted connection with its request; the site closes it when the handler returns.
class Connection {
 public:
  Connection(int fd, const RawRequest& request, const RawHttpServer& server)
      : fd_(fd), target_(request.target), request_(request), server_(server) {}

  const std::string& target() const { return target_; }
  // A request header (name in lower case); empty when it was not sent.
  std::string header(const std::string& name) const { return request_.header(name); }
  bool stopping() const { return server_.stopping(); }

  // Sends all of `data`; false once the client has gone.
  bool send(std::string_view data) { return RawHttpServer::send_all(fd_, data); }
  // Sends `data` one byte per `interval`; false once the client has gone or the site stops.
  bool drip(std::string_view data, std::chrono::milliseconds interval) {
    for (const char c : data) {
      if (!send(std::string_view(&c, 1))) return false;
      if (!server_.wait_for_close(fd_, interval)) return false;
    }
    return true;
  }
  // Sends `size` bytes of `filler` (repeated); false once the client has gone.
  bool stream(int64_t size, char filler = 'x') {
    const std::string block(1 << 20, filler);
    while (size > 0) {
      const size_t n =
          static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(block.size())));
      if (!send(std::string_view(block.data(), n))) return false;
      size -= static_cast<int64_t>(n);
    }
    return true;
  }
  // Keeps the connection open and silent until the client closes it or the site stops.
  void hold() { server_.hold(fd_); }
  // Makes the close a reset (RST) instead of an orderly end.
  void reset() { RawHttpServer::reset_on_close(fd_); }

 private:
  int fd_;
  std::string target_;
  const RawRequest& request_;
  const RawHttpServer& server_;
};

using Handler = std::function<void(Connection&)>;

// "HTTP/1.1 <status>", the extra header lines (each ending in CR LF), a Content-Length for
// `body` unless `length` says otherwise (negative: none, the body ends with the connection),
// "Connection: close", then the body.
inline std::string http_reply(const std::string& status, const std::string& body,
                              const std::string& extra_headers = {}, int64_t length = -2) {
  std::string reply = "HTTP/1.1 " + status + "\r\n" + extra_headers;
  if (length == -2) length = static_cast<int64_t>(body.size());
  if (length >= 0) reply += "Content-Length: " + std::to_string(length) + "\r\n";
  return reply + "Connection: close\r\n\r\n" + body;
}

// A handler that answers 200 with `body`.
inline Handler page(std::string body, std::string status = "200 OK") {
  return [body = std::move(body), status = std::move(status)](Connection& c) {
    c.send(http_reply(status, body, "Content-Type: text/html; charset=utf-8\r\n"));
  };
}

// The raw server with a handler per request target; every connection on its own thread.
class HostileSite {
 public:
  // Listens on `address` (a loopback address) at a free port.
  explicit HostileSite(const char* address = "127.0.0.1")
      : server_([this](const RawRequest& request, int fd) { serve(request, fd); },
                Serving::concurrently, address) {}
  HostileSite(const HostileSite&) = delete;
  HostileSite& operator=(const HostileSite&) = delete;

  int port() const { return server_.port(); }
  std::string host() const { return server_.host(); }
  std::string url(std::string_view target) const { return server_.url(target); }

  // `handler` answers requests for exactly `target`; other targets get a 404 without a body.
  void on(const std::string& target, Handler handler) {
    std::lock_guard<std::mutex> g(m_);
    handlers_[target] = std::move(handler);
  }
  // `handler` answers every target that has no handler of its own.
  void on_any(Handler handler) {
    std::lock_guard<std::mutex> g(m_);
    fallback_ = std::move(handler);
  }
  // The request targets asked for, in order.
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> g(m_);
    return targets_;
  }

 private:
  void serve(const RawRequest& request, int fd) {
    Handler handler;
    {
      std::lock_guard<std::mutex> g(m_);
      targets_.push_back(request.target);
      const auto found = handlers_.find(request.target);
      handler = found != handlers_.end() ? found->second : fallback_;
    }
    Connection connection(fd, request, server_);
    if (request.target.empty()) {
      // No request line worth the name: nothing to answer.
    } else if (handler) {
      handler(connection);
    } else {
      connection.send(http_reply("404 Not Found", ""));
    }
  }

  mutable std::mutex m_;
  std::map<std::string, Handler> handlers_;
  Handler fallback_;
  std::vector<std::string> targets_;
  RawHttpServer server_;  // last: it stops before the handlers go
};

// A port on 127.0.0.1 that refuses connections for as long as this lives: bound, never listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = bind_to_free_port(fd_);
  }
  ~RefusingPort() { ::close(fd_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 whose connections never complete: its accept queue is kept full and
// nothing accepts, so the kernel drops every further connection attempt unanswered.
class UnreachablePort {
 public:
  UnreachablePort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = bind_to_free_port(listener_);
    ::listen(listener_, 0);
    const sockaddr_in a = socket_address("127.0.0.1", port_);
    for (int& filler : fillers_) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the handshakes settle
  }
  ~UnreachablePort() {
    for (const int filler : fillers_) ::close(filler);
    ::close(listener_);
  }
  UnreachablePort(const UnreachablePort&) = delete;
  UnreachablePort& operator=(const UnreachablePort&) = delete;
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int fillers_[4] = {-1, -1, -1, -1};
  int port_ = 0;
};

}  // namespace tolvaren::testing
