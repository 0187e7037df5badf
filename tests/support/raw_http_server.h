// A loopback HTTP server on raw sockets for tests and benchmarks, so that a handler controls
// every byte of its reply: odd headers, raw GBK, a body cut off mid-way, a stall, a reset. It
// reads each request (the head, then as many body bytes as Content-Length says), records it and
// hands it to the handler with the connected socket; the connection closes when the handler
// returns (with a reset when the handler asked for one). One request per connection; replies
// should say "Connection: close". Connections are served one at a time, or each on its own
// thread, so that a stalled one never holds up the next.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvaren::testing {

struct RawRequest {
  std::string text;                            // head and body, as received
  std::string method;
  std::string target;                          // path and query as sent
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

enum class Serving { one_at_a_time, concurrently };

// The IPv4 socket address of `address` (dotted) and `port`.
inline sockaddr_in socket_address(const char* address, int port = 0) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, address, &a.sin_addr);
  return a;
}

// Binds the TCP socket `fd` to `address` at a free port and returns the port.
inline int bind_to_free_port(int fd, const char* address = "127.0.0.1") {
  sockaddr_in a = socket_address(address);
  socklen_t length = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  return ntohs(a.sin_port);
}

class RawHttpServer {
 public:
  // Writes the reply to `fd`.
  using Handler = std::function<void(const RawRequest& request, int fd)>;

  // Listens on `address` (a loopback address) at a free port.
  explicit RawHttpServer(Handler handler, Serving serving = Serving::one_at_a_time,
                         const char* address = "127.0.0.1")
      : handler_(std::move(handler)), serving_(serving), address_(address) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port_ = bind_to_free_port(listener_, address);
    ::listen(listener_, 64);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~RawHttpServer() {
    stopping_ = true;
    acceptor_.join();
    std::vector<std::thread> connections;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      connections.swap(connections_);
    }
    for (std::thread& t : connections) t.join();
    ::close(listener_);
  }
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int port() const { return port_; }
  std::string host() const { return address_ + ":" + std::to_string(port_); }
  std::string url(std::string_view path = "/") const {
    return "http://" + host() + std::string(path);
  }
  // The requests read so far, head and body each, in the order they arrived.
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }
  int request_count() const { return static_cast<int>(requests().size()); }
  // True once the server is being destroyed; a stalling handler polls it.
  bool stopping() const { return stopping_.load(); }

  // Sends all of `data`; false once the client has gone.
  static bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }
  // Makes the close after the handler a reset (RST) instead of an orderly end.
  static void reset_on_close(int fd) {
    const linger abort{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  }
  // Keeps the connection open without a byte for up to `limit`, reading and dropping what the
  // client sends; false as soon as the client closed or the server stops.
  bool wait_for_close(int fd, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stopping()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 50))) > 0) {
        char sink[4096];
        if (::recv(fd, sink, sizeof sink, 0) <= 0) return false;
      }
    }
    return false;
  }
  // Holds the connection open and silent until the client closes it or the server stops.
  void hold(int fd) const { wait_for_close(fd, std::chrono::hours(1)); }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (serving_ == Serving::one_at_a_time) {
        serve(fd);
      } else {
        std::lock_guard<std::mutex> hold(mutex_);
        connections_.emplace_back([this, fd] { serve(fd); });
      }
    }
  }

  void serve(int fd) {
    RawRequest request;
    if (read_request(fd, request)) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        requests_.push_back(request.text);
      }
      handler_(request, fd);
    }
    linger setting{};
    socklen_t length = sizeof setting;
    ::getsockopt(fd, SOL_SOCKET, SO_LINGER, &setting, &length);
    if (!(setting.l_onoff != 0 && setting.l_linger == 0)) ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  // The head up to the blank line, then as many body bytes as Content-Length says; false when
  // no whole head arrives within ten seconds.
  bool read_request(int fd, RawRequest& request) const {
    std::string& data = request.text;
    size_t wanted = std::string::npos;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (wanted == std::string::npos || data.size() < wanted) {
      if (stopping_ || std::chrono::steady_clock::now() > end) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      data.append(buffer, static_cast<size_t>(got));
      if (wanted == std::string::npos) {
        const size_t head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          parse_head(data.substr(0, head_end + 2), request);
          wanted = head_end + 4 + content_length(request);
        } else if (data.size() > (size_t{8} << 20)) {
          break;
        }
      }
    }
    return wanted != std::string::npos;
  }

  static void parse_head(const std::string& head, RawRequest& request) {
    const size_t line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const size_t space = line.find(' ');
    const size_t second = line.find(' ', space + 1);
    request.method = line.substr(0, space);
    if (space != std::string::npos && second != std::string::npos) {
      request.target = line.substr(space + 1, second - space - 1);
    }
    for (size_t start = line_end + 2; start < head.size();) {
      const size_t end = head.find("\r\n", start);
      if (end == std::string::npos || end == start) break;
      const std::string header = head.substr(start, end - start);
      const size_t colon = header.find(':');
      if (colon != std::string::npos) {
        std::string name = header.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t value = colon + 1;
        while (value < header.size() && header[value] == ' ') ++value;
        request.headers[name] = header.substr(value);
      }
      start = end + 2;
    }
  }

  // The announced body length, at most 64 MiB; 0 when absent or not a number.
  static size_t content_length(const RawRequest& request) {
    size_t length = 0;
    for (const char c : request.header("content-length")) {
      if (c < '0' || c > '9') return 0;
      length = std::min<size_t>(length * 10 + static_cast<size_t>(c - '0'), size_t{64} << 20);
    }
    return length;
  }

  Handler handler_;
  Serving serving_;
  std::string address_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::thread> connections_;
};

// A handler that sends `reply` as it stands.
inline RawHttpServer::Handler answer_with(std::string reply) {
  return [reply = std::move(reply)](const RawRequest&, int fd) { RawHttpServer::send_all(fd, reply); };
}

}  // namespace tolvaren::testing
