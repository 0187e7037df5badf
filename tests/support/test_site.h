// A scripted loopback web site for the app tests: each target (path and query, as sent) answers
// a fixed UTF-8 body or is missing (404, empty body); a target may be held back until the test
// releases it. The site records the targets it was asked for.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tolvaren::testing {

class TestSite {
 public:
  TestSite() {
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      serve(req, res);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~TestSite() {
    release_hangs();
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // Serves `utf8_body` for `target` with `status`.
  void page(const std::string& target, const std::string& utf8_body, int status = 200) {
    std::lock_guard<std::mutex> g(m_);
    pages_[target] = utf8_body;
    statuses_[target] = status;
  }
  // Requests for `target` wait unanswered until release_hangs (or the site's end), then get
  // their page as usual.
  void hang(const std::string& target) {
    std::lock_guard<std::mutex> g(m_);
    hanging_.insert(target);
  }
  void release_hangs() {
    std::lock_guard<std::mutex> g(m_);
    released_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> g(m_);
    return requests_;
  }
  // Waits until `count` requests have arrived; false after ten seconds.
  bool wait_for_requests(size_t count) {
    std::unique_lock<std::mutex> g(m_);
    return changed_.wait_for(g, std::chrono::seconds(10),
                             [&] { return requests_.size() >= count; });
  }

 private:
  void serve(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock<std::mutex> g(m_);
    requests_.push_back(req.target);
    changed_.notify_all();
    if (hanging_.count(req.target) != 0) changed_.wait(g, [&] { return released_; });
    auto it = pages_.find(req.target);
    if (it == pages_.end()) {
      res.status = 404;
      res.set_content("", "text/html");
      return;
    }
    res.status = statuses_[req.target];
    res.set_content(it->second, "text/html; charset=utf-8");
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex m_;
  std::condition_variable changed_;
  std::map<std::string, std::string> pages_;
  std::map<std::string, int> statuses_;
  std::set<std::string> hanging_;
  std::vector<std::string> requests_;
  bool released_ = false;
};

}  // namespace tolvaren::testing
