// A loopback web site that misbehaves on demand: each request target gets a handler that owns
// the raw connection, so it can refuse to answer, stall, drip, reset or send any bytes at all.
// Every connection runs on its own thread, so a stalled one never holds up the next request.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvaren::testing {

// One accepted connection with its request; the site closes it when the handler returns.
class Connection {
 public:
  Connection(int fd, std::string target, const std::atomic<bool>& stopping)
      : fd_(fd), target_(std::move(target)), stopping_(stopping) {}

  const std::string& target() const { return target_; }
  bool stopping() const { return stopping_.load(); }

  // Sends all of `data`; false once the client has gone.
  bool send(std::string_view data) {
    while (!data.empty()) {
      const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }
  // Sends `data` one byte per `interval`; false once the client has gone or the site stops.
  bool drip(std::string_view data, std::chrono::milliseconds interval) {
    for (const char c : data) {
      if (!send(std::string_view(&c, 1))) return false;
      if (!wait_for_close(interval)) return false;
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
  void hold() { wait_for_close(std::chrono::hours(1)); }
  // Makes the close a reset (RST) instead of an orderly end.
  void reset() { reset_ = true; }
  bool resets() const { return reset_; }

 private:
  // Waits up to `limit`; false when the client closed meanwhile or the site stops.
  bool wait_for_close(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stopping()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 50))) > 0) {
        char sink[4096];
        if (::recv(fd_, sink, sizeof sink, 0) <= 0) return false;
      }
    }
    return false;
  }

  int fd_;
  std::string target_;
  const std::atomic<bool>& stopping_;
  bool reset_ = false;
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

class HostileSite {
 public:
  // Listens on `address` (a loopback address) at a free port.
  explicit HostileSite(const char* address = "127.0.0.1") : address_(address) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &a.sin_addr);
    socklen_t length = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 64);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~HostileSite() {
    stopping_ = true;
    acceptor_.join();
    std::vector<std::thread> connections;
    {
      std::lock_guard<std::mutex> g(m_);
      connections.swap(connections_);
    }
    for (std::thread& t : connections) t.join();
    ::close(listener_);
  }
  HostileSite(const HostileSite&) = delete;
  HostileSite& operator=(const HostileSite&) = delete;

  int port() const { return port_; }
  std::string host() const { return address_ + ":" + std::to_string(port_); }
  std::string url(std::string_view target) const {
    return "http://" + host() + std::string(target);
  }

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
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> g(m_);
    return requests_;
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> g(m_);
      connections_.emplace_back([this, fd] { serve(fd); });
    }
  }

  void serve(int fd) {
    const std::string target = read_target(fd);
    Handler handler;
    {
      std::lock_guard<std::mutex> g(m_);
      requests_.push_back(target);
      const auto found = handlers_.find(target);
      handler = found != handlers_.end() ? found->second : fallback_;
    }
    Connection connection(fd, target, stopping_);
    if (target.empty()) {
      // No complete request: nothing to answer.
    } else if (handler) {
      handler(connection);
    } else {
      connection.send(http_reply("404 Not Found", ""));
    }
    if (connection.resets()) {
      const linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else {
      ::shutdown(fd, SHUT_WR);
    }
    ::close(fd);
  }

  // The target of the request line, once the whole head has arrived; empty when it does not.
  std::string read_target(int fd) const {
    std::string head;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < (size_t{8} << 20)) {
      if (stopping_ || std::chrono::steady_clock::now() > end) return {};
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return {};
      head.append(buffer, static_cast<size_t>(got));
    }
    const size_t first = head.find(' ');
    const size_t second = head.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) return {};
    return head.substr(first + 1, second - first - 1);
  }

  std::string address_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex m_;
  std::map<std::string, Handler> handlers_;
  Handler fallback_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
};

// A port on 127.0.0.1 that refuses connections for as long as this lives: bound, never listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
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
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    for (int& filler : fillers_) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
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
