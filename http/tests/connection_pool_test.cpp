// web_request with and without a ConnectionPool, as a keep-alive server sees it: which calls
// share a connection, which must not, and many threads on one pool.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/connection_pool.h"
#include "http/web_request.h"
#include "tests/support/raw_http_server.h"

namespace tolvaren {
namespace {

using testing::RawHttpServer;
using testing::RawRequest;
using testing::Serving;
using namespace std::chrono_literals;

// What the server does after its first reply on a connection.
enum class After { keep_serving, close_silently, go_quiet, answer_again_late };

// A loopback server that keeps connections alive: it answers request after request on one
// connection, each with "page " + the request target as body, and counts connections and
// requests.
class KeepAliveSite {
 public:
  explicit KeepAliveSite(After after = After::keep_serving)
      : after_(after),
        server_([this](const RawRequest& first, int fd) { serve(first, fd); },
                Serving::concurrently) {}

  std::string url(const std::string& path) const { return server_.url(path); }
  std::string host() const { return server_.host(); }
  int connections() const { return server_.request_count(); }
  std::vector<std::string> targets() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return targets_;
  }

 private:
  void serve(const RawRequest& first, int fd) {
    std::string target = first.target;
    std::string pending;
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(mutex_);
        targets_.push_back(target);
      }
      const std::string body = "page " + target;
      RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body);
      if (after_ == After::close_silently) return;
      if (after_ == After::answer_again_late && targets().size() == 1) {
        std::this_thread::sleep_for(300ms);
        RawHttpServer::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nlate answer");
      }
      if (!next_target(fd, pending, target)) return;
      if (after_ == After::go_quiet) {
        std::lock_guard<std::mutex> hold(mutex_);
        targets_.push_back(target);
        break;
      }
    }
    server_.hold(fd);
  }

  // Reads the next request head on the connection and takes its target; false once the client
  // closed the connection or the server stops.
  bool next_target(int fd, std::string& pending, std::string& target) const {
    size_t head_end;
    while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
      if (server_.stopping()) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      pending.append(buffer, static_cast<size_t>(got));
    }
    const size_t space = pending.find(' ');
    const size_t second = pending.find(' ', space + 1);
    target = pending.substr(space + 1, second - space - 1);
    pending.erase(0, head_end + 4);
    return true;
  }

  After after_;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  RawHttpServer server_;  // last: its threads stop before the members they use go
};

std::string fetch(const std::string& url, ConnectionPool* pool) {
  WebRequestOptions options;
  options.url = Text(url);
  options.pool = pool;
  return web_request(options).data();
}

TEST(ConnectionPool, CallsThroughOnePoolShareOneConnection) {
  KeepAliveSite site;
  ConnectionPool pool;
  ASSERT_TRUE(pool.usable());
  for (const char* path : {"/a", "/b", "/c"}) EXPECT_EQ(fetch(site.url(path), &pool), std::string("page ") + path);
  EXPECT_EQ(site.connections(), 1);
  EXPECT_EQ(site.targets(), (std::vector<std::string>{"/a", "/b", "/c"}));
}

TEST(ConnectionPool, WithoutAPoolEachCallOpensItsOwnConnection) {
  KeepAliveSite site;
  for (const char* path : {"/a", "/b", "/c"}) EXPECT_EQ(fetch(site.url(path), nullptr), std::string("page ") + path);
  EXPECT_EQ(site.connections(), 3);
}

TEST(ConnectionPool, ConnectionsStayWithTheirOwnPort) {
  KeepAliveSite first;
  KeepAliveSite second;
  ConnectionPool pool;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(fetch(first.url("/one"), &pool), "page /one");
    EXPECT_EQ(fetch(second.url("/two"), &pool), "page /two");
  }
  EXPECT_EQ(first.connections(), 1);
  EXPECT_EQ(second.connections(), 1);
  EXPECT_EQ(first.targets(), (std::vector<std::string>{"/one", "/one"}));
  EXPECT_EQ(second.targets(), (std::vector<std::string>{"/two", "/two"}));
}

TEST(ConnectionPool, AProxiedConnectionIsNotReusedForADirectRequest) {
  KeepAliveSite proxy;
  KeepAliveSite site;
  ConnectionPool pool;
  WebRequestOptions through_proxy;
  through_proxy.url = Text(site.url("/p"));
  through_proxy.proxy = Text(proxy.host());
  through_proxy.pool = &pool;
  EXPECT_EQ(web_request(through_proxy).view(), "page " + site.url("/p"));
  EXPECT_EQ(fetch(site.url("/d"), &pool), "page /d");
  EXPECT_EQ(proxy.targets(), (std::vector<std::string>{site.url("/p")}));
  EXPECT_EQ(site.targets(), (std::vector<std::string>{"/d"}));
}

// A body cut off by max_body leaves unread bytes on its connection: the next call must not
// read them as its response.
TEST(ConnectionPool, ACutOffTransferDoesNotLeaveItsConnectionBehind) {
  KeepAliveSite site;
  ConnectionPool pool;
  WebRequestOptions cut;
  cut.url = Text(site.url("/long-page"));
  cut.max_body = 3;
  cut.pool = &pool;
  EXPECT_EQ(web_request(cut).view(), "pag");
  EXPECT_EQ(fetch(site.url("/next"), &pool), "page /next");
  EXPECT_EQ(site.connections(), 2);
}

TEST(ConnectionPool, AConnectionTheServerClosedIsReplacedByANewOne) {
  KeepAliveSite site(After::close_silently);
  ConnectionPool pool;
  EXPECT_EQ(fetch(site.url("/a"), &pool), "page /a");
  std::this_thread::sleep_for(50ms);  // the close reaches the client
  EXPECT_EQ(fetch(site.url("/b"), &pool), "page /b");
  EXPECT_EQ(site.connections(), 2);
}

// A reused connection skips the connect phase; a server silent on it is still a stall.
TEST(ConnectionPool, ASilentServerOnAReusedConnectionIsAStall) {
  KeepAliveSite site(After::go_quiet);
  ConnectionPool pool;
  EXPECT_EQ(fetch(site.url("/a"), &pool), "page /a");
  WebRequestOptions options;
  options.url = Text(site.url("/b"));
  options.stall_timeout = 300ms;
  options.pool = &pool;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(web_request(options).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(site.connections(), 1);
  EXPECT_EQ(site.targets(), (std::vector<std::string>{"/a", "/b"}));
}

// A server that sends a second, unasked answer on a kept-alive connection after its reply: the
// next request must not read it as its own.
TEST(ConnectionPool, AConnectionWithALateSecondAnswerIsNotReused) {
  KeepAliveSite site(After::answer_again_late);
  ConnectionPool pool;
  EXPECT_EQ(fetch(site.url("/a"), &pool), "page /a");
  std::this_thread::sleep_for(600ms);  // the late answer has arrived
  EXPECT_EQ(fetch(site.url("/b"), &pool), "page /b");
  EXPECT_EQ(fetch(site.url("/c"), &pool), "page /c");
  EXPECT_EQ(site.connections(), 2);
}

TEST(ConnectionPool, ThreadsShareOnePoolAndEachGetsItsOwnBodies) {
  KeepAliveSite site;
  ConnectionPool pool;
  constexpr int kThreads = 4;
  constexpr int kCalls = 8;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        const std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
        if (fetch(site.url(path), &pool) != "page " + path) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(site.targets().size(), size_t{kThreads * kCalls});
  EXPECT_LE(site.connections(), kThreads);
}

}  // namespace
}  // namespace tolvaren
