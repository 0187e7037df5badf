// fetch_server: the loopback server of bench/fetch_compare and bench/compare. Serves one file as
// the body of every GET on 127.0.0.1 (sendfile, Content-Length, one connection at a time) and
// prints its port.
// Ends by itself after 200 connections or 120 s without one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Reads the request head; false when the client left before sending one.
bool read_request_head(int client) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    head.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

void serve_file(int client, int file, off_t size) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                           "Content-Length: " + std::to_string(size) +
                           "\r\nConnection: close\r\n\r\n";
  if (send(client, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) {
    return;
  }
  off_t offset = 0;
  while (offset < size) {
    if (sendfile(client, file, &offset, static_cast<size_t>(size - offset)) <= 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fetch_server FILE\n", stderr);
    return 2;
  }
  // A client that leaves mid-body (a download's probe reads the head only) ends that reply,
  // not the server: sendfile has no MSG_NOSIGNAL.
  std::signal(SIGPIPE, SIG_IGN);
  const int file = open(argv[1], O_RDONLY);
  struct stat info {};
  if (file < 0 || fstat(file, &info) != 0) {
    std::perror("fetch_server: cannot open the file");
    return 1;
  }
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("fetch_server: cannot listen");
    return 1;
  }
  std::printf("%d\n", ntohs(address.sin_port));
  std::fflush(stdout);

  for (int served = 0; served < 200; ++served) {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, 120'000) <= 0) break;
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    if (read_request_head(client)) serve_file(client, file, info.st_size);
    close(client);
  }
  close(listener);
  close(file);
  return 0;
}
