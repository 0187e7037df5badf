// A loopback listener for tests that must see the exact bytes of a request: it accepts on
// 127.0.0.1, reads each request (head and Content-Length body), records it and lets the test's
// responder answer. It serves a bounded number of connections and stops by itself.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tolvaren::testing_support {

class RawServer {
 public:
  // Gets the connected socket, the request read from it and the server (to stall on it); the
  // socket is closed afterwards.
  using Responder =
      std::function<void(int socket, const std::string& request, const RawServer& server)>;

  explicit RawServer(Responder responder, int max_connections = 16)
      : responder_(std::move(responder)), max_connections_(max_connections) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return requests_;
  }
  // True once stop was asked for; a stalling responder polls it.
  bool stopping() const { return stop_; }

  // Sends all of `bytes`; false when the peer went away.
  static bool send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
  }

  // Holds the connection open without a byte until the peer closes it, the server stops or
  // `limit` passes.
  void stall(int socket, std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd p{socket, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char sink[256];
        if (::recv(socket, sink, sizeof sink, 0) <= 0) return;
      }
    }
  }

 private:
  void serve() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int served = 0;
    while (!stop_ && served < max_connections_ && std::chrono::steady_clock::now() < end) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      ++served;
      const std::string request = read_request(client);
      {
        std::lock_guard<std::mutex> hold(mutex_);
        requests_.push_back(request);
      }
      responder_(client, request, *this);
      ::close(client);
    }
  }

  // The request head up to the blank line, then as many body bytes as Content-Length says.
  std::string read_request(int socket) const {
    std::string data;
    size_t wanted = std::string::npos;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      if (wanted == std::string::npos) {
        const size_t head_end = data.find("\r\n\r\n");
        if (head_end != std::string::npos) wanted = head_end + 4 + content_length(data);
      }
      if (wanted != std::string::npos && data.size() >= wanted) break;
      pollfd p{socket, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[65536];
      const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      data.append(buffer, static_cast<size_t>(got));
    }
    return data;
  }

  static size_t content_length(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::stoul(lower.substr(at + 17));
  }

  Responder responder_;
  int max_connections_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A responder that sends `reply` as it stands.
inline RawServer::Responder answer_with(std::string reply) {
  return [reply = std::move(reply)](int socket, const std::string&, const RawServer&) {
    RawServer::send_all(socket, reply);
  };
}

}  // namespace tolvaren::testing_support
