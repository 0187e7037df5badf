// A loopback HTTP server for download tests and benchmarks, written on raw sockets so that a
// handler controls every byte of its reply: odd headers, raw GBK, a body cut off mid-way.
// One connection at a time, one request per connection; replies should say "Connection: close".
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>

namespace tolvaren::testing {

struct RawRequest {
  std::string method;
  std::string target;                         // path and query as sent
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

class RawHttpServer {
 public:
  // Writes the reply to `fd`; the connection closes when the handler returns.
  using Handler = std::function<void(const RawRequest& request, int fd)>;

  explicit RawHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~RawHttpServer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept()
    thread_.join();
    close(listener_);
  }

  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int requests() const { return requests_.load(); }
  bool stopping() const { return stopping_.load(); }

  // Sends all of `data`; false once the client has gone.
  static bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
      const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

 private:
  void serve() {
    while (!stopping_) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stopping_) return;
        continue;
      }
      RawRequest request;
      if (read_request(fd, request)) {
        ++requests_;
        handler_(request, fd);
      }
      shutdown(fd, SHUT_WR);
      close(fd);
    }
  }

  static bool read_request(int fd, RawRequest& request) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      head.append(buffer, static_cast<size_t>(got));
    }
    size_t line_end = head.find("\r\n");
    const std::string line = head.substr(0, line_end);
    const size_t space = line.find(' ');
    const size_t second = line.find(' ', space + 1);
    request.method = line.substr(0, space);
    request.target = line.substr(space + 1, second - space - 1);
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
    return true;
  }

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace tolvaren::testing
