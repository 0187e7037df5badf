// A loopback HTTP proxy for tests: it takes absolute-form requests ("GET http://host:port/path
// HTTP/1.1"), logs each request line, and forwards the request to that host (loopback only) as
// an origin-form GET with "Connection: close", relaying the reply byte for byte. Any other
// request (CONNECT, a relative target, a non-loopback host) gets 502. It can instead answer 407
// to everything, as a proxy that wants a password does.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/raw_http_server.h"

namespace tolvaren::testing {

class ForwardingProxy {
 public:
  enum class Mode { forward, require_password };

  explicit ForwardingProxy(Mode mode = Mode::forward)
      : mode_(mode),
        server_([this](const RawRequest& request, int fd) { serve(request, fd); },
                Serving::concurrently) {}

  // "http://127.0.0.1:PORT": the address to give as the proxy.
  std::string address() const { return "http://" + server_.host(); }
  // Each request line received, in order ("GET http://127.0.0.1:1234/x HTTP/1.1").
  std::vector<std::string> request_lines() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }

 private:
  void serve(const RawRequest& request, int fd) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      lines_.push_back(request.text.substr(0, request.text.find("\r\n")));
    }
    if (mode_ == Mode::require_password) {
      RawHttpServer::send_all(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                  "Proxy-Authenticate: Basic realm=\"test\"\r\n"
                                  "Content-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    constexpr std::string_view kPrefix = "http://127.0.0.1:";
    const std::string& target = request.target;
    if (request.method != "GET" || target.rfind(kPrefix, 0) != 0) return bad_gateway(fd);
    const size_t slash = target.find('/', kPrefix.size());
    const int port = std::atoi(target.substr(kPrefix.size(), slash - kPrefix.size()).c_str());
    const std::string path = slash == std::string::npos ? "/" : target.substr(slash);
    const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = socket_address("127.0.0.1", port);
    if (::connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(upstream);
      return bad_gateway(fd);
    }
    std::string head = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nConnection: close\r\n";
    for (const char* name : {"range", "if-range", "user-agent", "cookie"}) {
      if (const std::string value = request.header(name); !value.empty()) {
        head += std::string(name) + ": " + value + "\r\n";
      }
    }
    head += "\r\n";
    if (RawHttpServer::send_all(upstream, head)) {
      char buffer[16384];
      for (;;) {
        const ssize_t got = ::recv(upstream, buffer, sizeof buffer, 0);
        if (got <= 0 || !RawHttpServer::send_all(fd, std::string_view(buffer, got))) break;
      }
    }
    ::close(upstream);
  }

  static void bad_gateway(int fd) {
    RawHttpServer::send_all(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
                                "Connection: close\r\n\r\n");
  }

  const Mode mode_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  RawHttpServer server_;  // last: its threads stop before the log goes
};

}  // namespace tolvaren::testing
