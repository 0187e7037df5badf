// The common set-up of the app tests: a fake view pointed at a scripted loopback site, a window
// that has been created (g_lock exists), and a clean shutdown that waits for the workers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/handlers.h"
#include "app/shared_state.h"
#include "app/tests/fake_view.h"
#include "tests/support/test_site.h"
#include "text/charset.h"

namespace tolvaren::testing {

// GBK from UTF-8, for writing expected texts readably.
inline Text gbk(std::string_view utf8) { return utf8_to_gbk(utf8); }

// One hit as the results page lists it: link, target, and a hover text that starts with the
// title marker and ends each entry with an encoded carriage return.
inline std::string hit_line(const std::string& link, const std::string& title) {
  return "<li><a href=\"" + link + "\" target=\"_blank\" title=\"标题：" + title +
         "&#xD;发布日期：2020-01-01&#xD;\">" + title + "</a></li>\n";
}

inline std::string search_target(const std::string& escaped_keyword) {
  return "/search.aspx?searchtype=0&Keyword=" + escaped_keyword;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.set_site_host(site_.host());
    on_window_created(view_);
  }
  void TearDown() override {
    // Workers still waiting on the site or on a message are let go before the view goes.
    site_.release_hangs();
    view_.hold_messages(false);
    EXPECT_TRUE(view_.wait_for_finished_workers(view_.started_workers()));
    on_window_destroyed(view_);
    g_lock.store(nullptr);
    g_worker.store(nullptr);
    g_selected_link = Text();
  }

  // Starts a search for `keyword` as the search button does and waits for its worker.
  void search_and_wait(const Text& keyword) {
    view_.put_text(Control::编辑框_搜索, keyword);
    const int started = view_.started_workers();
    on_search_clicked(view_);
    ASSERT_EQ(view_.started_workers(), started + 1);
    ASSERT_TRUE(view_.wait_for_finished_workers(started + 1));
  }

  TestSite site_;
  FakeView view_;
};

}  // namespace tolvaren::testing
