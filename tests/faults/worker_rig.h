// One worker run against a hostile site: a fake window with short fetch time-outs, g_lock
// created as the window does, the run timed, and afterwards what the user saw, whether the
// worker ended and whether another thread can take g_lock at once.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/handlers.h"
#include "site/page_fetch.h"
#include "app/shared_state.h"
#include "app/tests/fake_view.h"
#include "app/texts.h"
#include "tests/faults/hostile_site.h"
#include "text/charset.h"

namespace tolvaren::testing {

using namespace std::chrono_literals;

// Workers run on detached threads: one that has reported its end may still be exiting, with
// per-thread library state (libcurl's TLS library keeps some) not yet freed. Before the process
// ends and the leak check runs, wait until the main thread is the only one left.
class DetachedThreadsEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    const auto give_up = std::chrono::steady_clock::now() + 5s;
    while (thread_count() > 1 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(10ms);
    }
  }

 private:
  static size_t thread_count() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
      ++n;
    }
    return n;
  }
};
inline ::testing::Environment* const kDetachedThreadsEnd =
    ::testing::AddGlobalTestEnvironment(new DetachedThreadsEnd);

// Time-outs short enough for tests. The stall time is above one second, so a site that drips a
// byte a second never trips the no-byte rule: only the trickle floor can end it.
inline PageFetchLimits quick_limits() {
  PageFetchLimits limits;
  limits.connect_timeout = 2s;
  limits.stall_timeout = 1500ms;
  return limits;
}

class FaultView : public FakeView {
 public:
  PageFetchLimits page_fetch_limits() const override { return limits; }
  PageFetchLimits limits = quick_limits();
};

inline Text gbk(std::string_view utf8) { return utf8_to_gbk(utf8); }
inline std::string utf8(const Text& gbk_text) { return gbk_to_utf8(gbk_text.view()); }

// The page markers of the site, as the real site writes them.
inline std::string hit_line(const std::string& link, const std::string& title) {
  return "<li><a href=\"" + link + "\" target=\"_blank\" title=\"标题：" + title +
         "&#xD;发布日期：2020-01-01&#xD;\">" + title + "</a></li>\n";
}
inline std::string detail_page(const std::string& download_path) {
  return "<html><body><h1>详情</h1><a href=\"#\" onclick=\"window.open('" + download_path +
         "')\">下载</a></body></html>";
}
inline std::string download_page(const std::string& address_without_scheme) {
  return "<html><body><a href=\"http://" + address_without_scheme +
         "\" style=\"color:#c00\">点击下载</a></body></html>";
}

inline constexpr char kKeyword[] = "k";
inline const std::string kSearchTarget = "/search.aspx?searchtype=0&Keyword=k";

// What the user saw of one run, and how it ended.
struct Outcome {
  std::vector<Text> statuses;  // address box texts in order
  std::vector<Text> messages;
  std::vector<std::pair<Text, Text>> rows;
  double seconds = 0;      // from the click to the worker's end
  bool ended = false;      // the worker ended within the fake's patience
  bool lock_free = false;  // another thread took g_lock at once afterwards
  int enters = 0;
  int leaves = 0;
};

// True when a thread that is not a worker takes and leaves g_lock within a second. A lock that
// is still held is deleted so that the probing thread can end.
inline bool lock_is_free(MainView& view) {
  const LockHandle lock = g_lock.load();
  if (!lock) return false;
  std::promise<void> taken;
  std::future<void> done = taken.get_future();
  std::thread probe([&] {
    view.MainView::enter_lock(lock);
    view.MainView::leave_lock(lock);
    taken.set_value();
  });
  const bool free = done.wait_for(1s) == std::future_status::ready;
  if (!free) view.MainView::delete_lock(lock);
  probe.join();
  return free;
}

class Rig {
 public:
  using Clock = std::chrono::steady_clock;

  Rig() {
    view.set_site_host(Text(site.host()));
    on_window_created(view);
  }
  ~Rig() {
    view.hold_messages(false);
    view.wait_for_finished_workers(view.started_workers());
    on_window_destroyed(view);
    g_lock.store(nullptr);
    g_worker.store(nullptr);
    g_selected_link = Text();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // A search for kKeyword as the search button starts it.
  Outcome search(const std::string& label) {
    view.put_text(Control::编辑框_搜索, Text(kKeyword));
    const Clock::time_point started = Clock::now();
    on_search_clicked(view);
    return finish(label + " / search", started);
  }
  // A double-click on a row whose column 1 is `link`.
  Outcome resolve(const std::string& link, const std::string& label) {
    view.add_row(Text("title"), Text(link));
    view.select_row(static_cast<int>(view.rows().size()) - 1);
    const Clock::time_point started = Clock::now();
    on_result_double_clicked(view);
    return finish(label, started);
  }

  HostileSite site;
  FaultView view;

 private:
  Outcome finish(const std::string& label, Clock::time_point started) {
    Outcome o;
    o.ended = view.wait_for_finished_workers(1);
    o.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    o.lock_free = lock_is_free(view);
    o.statuses = view.statuses();
    o.messages = view.messages();
    o.rows = view.rows();
    o.enters = view.enters();
    o.leaves = view.leaves();
    std::string seen;
    for (const Text& m : o.messages) seen += "[" + utf8(m) + "] ";
    if (!o.statuses.empty()) seen += utf8(o.statuses.back());
    std::printf("[ fault    ] %-52s %6.2f s  %s\n", label.c_str(), o.seconds, seen.c_str());
    return o;
  }
};

// The worker ended in time, took and left the lock once, and left it free.
inline void expect_clean_end(const Outcome& o) {
  EXPECT_TRUE(o.ended);
  EXPECT_TRUE(o.lock_free);
  EXPECT_EQ(o.enters, 1);
  EXPECT_EQ(o.leaves, 1);
}

// Resolves a hit whose detail page names `download_path`: the download page is asked for on the
// site itself, at `target`, and its address is shown with no message.
inline void expect_download_path_stays_on_the_site(const std::string& name,
                                                   const std::string& download_path,
                                                   const std::string& target) {
  SCOPED_TRACE(name);
  Rig rig;
  rig.site.on("/d.html", page(detail_page(download_path)));
  rig.site.on_any(page(download_page("files.example/f/1.pdf")));
  const Outcome o = rig.resolve(rig.site.host() + "/d.html", "download path: " + name);
  expect_clean_end(o);
  EXPECT_TRUE(o.messages.empty());
  EXPECT_EQ(o.statuses.back(), Text("http://files.example/f/1.pdf"));
  EXPECT_EQ(rig.site.requests(), (std::vector<std::string>{"/d.html", target}));
}

}  // namespace tolvaren::testing
