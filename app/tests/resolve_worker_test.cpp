/*
 * Tests the detail-page and download-page cutters directly, and tests the resolve handler and
 * worker end to end against the scripted site. Each TEST_F double-clicks a row and waits for the
 * worker's finish. It then checks the statuses, messages, requests and lock counts that FakeView
 * recorded. Held messages and hanging pages expose what happens while the lock is held.
 */
#include <gtest/gtest.h>

#include "site/download_page.h"
#include "app/tests/app_fixture.h"
#include "app/texts.h"
#include "app/workers.h"

namespace tolvaren::testing {
namespace {

// The detail page names its download page inside window.open('...') with single quotes, the form
// download_page_path cuts.
std::string detail_page(const std::string& download_path) {
  return "<html><body><h1>详情</h1><a href=\"#\" onclick=\"window.open('" + download_path +
         "')\">下载</a></body></html>";
}

std::string download_page(const std::string& address_without_scheme) {
  return "<html><body><a href=\"http://" + address_without_scheme +
         "\" style=\"color:#c00\">点击下载</a></body></html>";
}

class ResolveWorker : public AppTest {
 protected:
  // A result row for `path` on the test site, double-clicked.
  void double_click_row_for(const std::string& path) {
    view_.add_row(Text("title"), Text(site_.host() + path));
    view_.select_row(static_cast<int>(view_.rows().size()) - 1);
    on_result_double_clicked(view_);
  }
  void resolve_and_wait(const std::string& path) {
    const int started = view_.started_workers();
    double_click_row_for(path);
    // The start is asserted first, so a handler that started no worker fails here rather than in
    // the wait.
    ASSERT_EQ(view_.started_workers(), started + 1);
    ASSERT_TRUE(view_.wait_for_finished_workers(started + 1));
  }
};

TEST(DownloadPage, PathAndAddressMarkers) {
  EXPECT_EQ(download_page_path(Text("x window.open('down.aspx?id=7') y")), Text("down.aspx?id=7"));
  // Only single quotes delimit the path; a double-quoted path or an unterminated one gives empty
  // text.
  EXPECT_EQ(download_page_path(Text("window.open(\"down.aspx\")")), Text(""));
  EXPECT_EQ(download_page_path(Text("open('unterminated")), Text(""));

  struct Case {
    const char* page;
    const char* address;
  };
  const Case cases[] = {
      {"<a href=\"http://h.example/f/1.pdf\" style=\"color:red\">", "http://h.example/f/1.pdf"},
      {"<a href=\"http://h/f.pdf\" class=\"x\" style=\"color:red\">", "http://h/f.pdf"},
      {"<a href=\"http://h/f.pdf\">no style</a>", "http://"},
      {"<a href=\"https://h/f.pdf\" style=\"color:red\">", "http://"},
      {"<a href=\"http://h/f.pdf style=\"color:red\">", "http://"},  // no quote before it
      {"", "http://"},
  };
  for (const Case& c : cases) EXPECT_EQ(download_address(Text(c.page)), Text(c.address)) << c.page;
}

TEST(DownloadPage, AnAddressWithAControlByteIsNoAddress) {
  struct Case {
    std::string address;  // between "href=\"http://" and the quote
    bool usable;
  };
  // Each address is wrapped in the full markers below: the control bytes, including newline,
  // carriage return, tab, escape, DEL and 0x01, make an address unusable, while bytes 0x80 and
  // above pass.
  const Case cases[] = {
      {"h/x.pdf\ntouch /tmp/PWNED\n", false},
      {"h/b\r\n.pdf", false},
      {"h/x.pdf\tgo", false},
      {"h/x.pdf\x1B[2Jgo", false},
      {"h/x.pdf\x7Fgo", false},
      {std::string("h/x.pdf\x01", 8), false},
      {"\nh/x.pdf", false},
      // Blanks and GBK characters stay, a GBK trail byte in the ASCII range included.
      {"h/a b \xB1\xEA\xD7\x7E.pdf", true},
      {"h/\x80\xFF~.pdf", true},
  };
  for (const Case& c : cases) {
    const std::string page = "<a href=\"http://" + c.address + "\" style=\"color:red\">";
    const Text address = download_address(Text(page));
    // Never cut short to a good-looking address.
    EXPECT_EQ(address, Text("http://" + c.address)) << c.address;
    // has_control_byte and has_download_address must disagree in every case: a usable address has
    // no control byte.
    EXPECT_EQ(has_control_byte(address), !c.usable) << c.address;
    EXPECT_EQ(has_download_address(address), c.usable) << c.address;
  }
}

using ResolveHandler = ResolveWorker;

// The first call reads the selection -1 of an empty list and the second reads an empty column 1;
// both write the resolving status before the message and start no worker.
TEST_F(ResolveHandler, NoRowOrAnEmptyLinkGivesTheMessageAndNoWorker) {
  on_result_double_clicked(view_);  // empty list, nothing selected
  view_.add_row(Text("no link"), Text(""));
  view_.select_row(0);
  on_result_double_clicked(view_);
  EXPECT_EQ(view_.statuses(), std::vector<Text>(2, Text(texts::kResolving)));
  EXPECT_EQ(view_.messages(), std::vector<Text>(2, Text(texts::kNoLink)));
  EXPECT_EQ(view_.started_workers(), 0);
  EXPECT_TRUE(g_selected_link.empty());
  EXPECT_TRUE(site_.requests().empty());
}

// Two requests go out in order, the address is written after the resolving status, and one enter
// is matched by one leave.
TEST_F(ResolveWorker, FollowsTheDetailPageToTheDownloadAddress) {
  site_.page("/std/1.html", detail_page("down.aspx?id=1"));
  site_.page("/down.aspx?id=1", download_page("files.example/f/1.pdf"));
  resolve_and_wait("/std/1.html");
  EXPECT_EQ(g_selected_link, Text(site_.host() + "/std/1.html"));
  EXPECT_EQ(site_.requests(), (std::vector<std::string>{"/std/1.html", "/down.aspx?id=1"}));
  EXPECT_EQ(view_.statuses(),
            (std::vector<Text>{Text(texts::kResolving), Text("http://files.example/f/1.pdf")}));
  EXPECT_TRUE(view_.messages().empty());
  EXPECT_EQ(view_.enters(), 1);
  EXPECT_EQ(view_.leaves(), 1);
}

TEST_F(ResolveWorker, EmptyPagesFailWhileTheLockIsHeld) {
  struct Case {
    const char* name;
    const char* detail;      // nullptr: 404
    const char* download;    // nullptr: 404
    const char* message;
    size_t requests;
  };
  // In the third case the address holds a carriage return and line feed, and the test expects it
  // to fail with the download-page message, like an empty page.
  const Case cases[] = {
      {"no detail page", nullptr, nullptr, texts::kDetailPageFailed, 1},
      {"no download page", "x", nullptr, texts::kDownloadPageFailed, 2},
      {"a line break in the address", "x", "<a href=\"http://files.example/files/b\r\n.pdf\" "
       "style=\"color:red\">", texts::kDownloadPageFailed, 2},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/case" + std::to_string(run) + ".html";
    if (c.detail) site_.page(path, detail_page("d" + std::to_string(run)));
    if (c.download) site_.page("/d" + std::to_string(run), c.download);
    const size_t requests_before = site_.requests().size();
    // Holding messages keeps each worker inside show_message, so the lock counts can be checked in
    // the middle of a failure.
    view_.hold_messages(true);
    double_click_row_for(path);
    ++run;
    ASSERT_TRUE(view_.wait_for_messages(static_cast<size_t>(run)));
    EXPECT_EQ(view_.messages().back(), Text(c.message));
    EXPECT_EQ(view_.leaves(), run - 1);  // still held while the message is open
    // The failure status is written only after the message is answered, so the box still shows the
    // resolving status.
    EXPECT_EQ(view_.statuses().back(), Text(texts::kResolving));
    view_.answer_message();
    ASSERT_TRUE(view_.wait_for_finished_workers(run));
    EXPECT_EQ(view_.statuses().back(), Text(texts::kResolveFailed));
    EXPECT_EQ(view_.leaves(), run);
    EXPECT_EQ(site_.requests().size() - requests_before, c.requests);
  }
  EXPECT_EQ(view_.enters(), run);
}

TEST_F(ResolveWorker, ALinkThatIsNotAPathOnTheSiteFailsAsAnEmptyDetailPage) {
  // Each link appended to the host changes what the address points at instead of adding a path;
  // the test expects the detail-page failure with no request sent.
  const char* const links[] = {":1/d.html", "@localhost/d.html", ".localhost/d.html",
                               "http://127.0.0.1:1/d.html"};
  int run = 0;
  for (const char* link : links) {
    SCOPED_TRACE(link);
    view_.add_row(Text("title"), Text(site_.host() + link));
    view_.select_row(run++);
    on_result_double_clicked(view_);
    ASSERT_TRUE(view_.wait_for_finished_workers(run));
    // The row keeps its text; the request it would make never leaves.
    EXPECT_EQ(g_selected_link, Text(site_.host() + link));
    EXPECT_EQ(view_.messages().back(), Text(texts::kDetailPageFailed));
    EXPECT_EQ(view_.statuses().back(), Text(texts::kResolveFailed));
  }
  EXPECT_TRUE(site_.requests().empty());
  EXPECT_EQ(view_.enters(), run);
  EXPECT_EQ(view_.leaves(), run);
}

TEST_F(ResolveWorker, AFullAddressOfTheSiteIsFollowed) {
  site_.page("/std/3.html", detail_page("down3"));
  site_.page("/down3", download_page("files.example/3.pdf"));
  view_.add_row(Text("title"), Text("http://" + site_.host() + "/std/3.html"));
  view_.select_row(0);
  on_result_double_clicked(view_);
  ASSERT_TRUE(view_.wait_for_finished_workers(1));
  EXPECT_EQ(site_.requests(), (std::vector<std::string>{"/std/3.html", "/down3"}));
  EXPECT_EQ(view_.statuses().back(), Text("http://files.example/3.pdf"));
}

// A cut-off or error detail page names no download page: the resolution fails there instead of
// asking for the site root, whose first coloured link is no document of this hit.
TEST_F(ResolveWorker, ADetailPageWithoutTheMarkerOrWithAnErrorStatusFailsTheFirstStep) {
  site_.page("/plain.html", "<html>no download link here</html>");
  site_.page("/", download_page("root.example/r.pdf"));
  // The 404 page still holds a valid marker, so this case shows that the status, not the body,
  // fails the step.
  site_.page("/gone.html", detail_page("down9"), 404);
  site_.page("/down9", download_page("files.example/9.pdf"));
  int run = 0;
  for (const char* path : {"/plain.html", "/gone.html"}) {
    SCOPED_TRACE(path);
    resolve_and_wait(path);
    ++run;
    EXPECT_EQ(view_.messages().back(), Text(texts::kDetailPageFailed));
    EXPECT_EQ(view_.statuses().back(), Text(texts::kResolveFailed));
    EXPECT_EQ(view_.leaves(), run);
  }
  EXPECT_EQ(site_.requests(), (std::vector<std::string>{"/plain.html", "/gone.html"}));
}

// A download page without an address is a failed second step, never a bare "http://" that the
// address box would take for an address.
TEST_F(ResolveWorker, ADownloadPageWithoutTheMarkersFailsTheSecondStep) {
  site_.page("/std/2.html", detail_page("down2"));
  site_.page("/down2", "<html><a href=\"/files/2.pdf\">download</a></html>");
  resolve_and_wait("/std/2.html");
  EXPECT_EQ(view_.messages(), std::vector<Text>{Text(texts::kDownloadPageFailed)});
  EXPECT_EQ(view_.statuses().back(), Text(texts::kResolveFailed));
  EXPECT_EQ(view_.leaves(), 1);
}

TEST_F(ResolveWorker, TwoQuickDoubleClicksEndWithTheLastFinisher) {
  site_.page("/a.html", detail_page("da"));
  site_.page("/da", download_page("files.example/a.pdf"));
  site_.page("/b.html", detail_page("db"));
  site_.page("/db", download_page("files.example/b.pdf"));
  site_.hang("/da");  // the first keeps the lock until released
  double_click_row_for("/a.html");
  // Waiting for two requests ensures the first worker holds the lock and is stuck on /da before
  // the second click.
  ASSERT_TRUE(site_.wait_for_requests(2));
  double_click_row_for("/b.html");
  // The second click replaces g_selected_link at once, while the first worker keeps its own copy
  // of its link.
  EXPECT_EQ(g_selected_link, Text(site_.host() + "/b.html"));
  site_.release_hangs();
  ASSERT_TRUE(view_.wait_for_finished_workers(2));
  // The second waited for the lock, so its requests follow the first's.
  EXPECT_EQ(site_.requests(), (std::vector<std::string>{"/a.html", "/da", "/b.html", "/db"}));
  // Both resolving statuses come from the GUI thread before either worker writes, and the
  // addresses follow in lock order.
  EXPECT_EQ(view_.statuses(),
            (std::vector<Text>{Text(texts::kResolving), Text(texts::kResolving),
                               Text("http://files.example/a.pdf"),
                               Text("http://files.example/b.pdf")}));
  EXPECT_EQ(view_.enters(), 2);
  EXPECT_EQ(view_.leaves(), 2);
}

TEST_F(ResolveWorker, StoppedWhileItsRequestHangsItLeavesAtOnce) {
  site_.hang("/slow.html");
  double_click_row_for("/slow.html");
  ASSERT_TRUE(site_.wait_for_requests(1));
  // Destroying the window stops the worker while its request hangs; the worker must return without
  // touching the view and still release the lock exactly once.
  on_window_destroyed(view_);
  ASSERT_TRUE(view_.wait_for_finished_workers(1));
  EXPECT_EQ(view_.calls_after_stop(), 0);
  EXPECT_EQ(view_.statuses(), std::vector<Text>{Text(texts::kResolving)});
  EXPECT_TRUE(view_.messages().empty());
  EXPECT_EQ(site_.requests().size(), 1u);
  EXPECT_EQ(view_.leaves(), 1);
}

TEST_F(ResolveWorker, ShutdownWhileAnotherWorkerWaitsForTheLock) {
  site_.hang("/held.html");
  double_click_row_for("/held.html");
  ASSERT_TRUE(site_.wait_for_requests(1));
  view_.put_text(Control::编辑框_搜索, Text("abc"));
  on_search_clicked(view_);  // waits for the lock behind the hanging resolution
  on_window_destroyed(view_);  // stops the search and deletes the lock
  // Only the resolution's finish is awaited here; TearDown's wait on every started worker covers
  // the stopped search.
  ASSERT_TRUE(view_.wait_for_finished_workers(1));
  EXPECT_EQ(view_.calls_after_stop(), 0);
  EXPECT_EQ(site_.requests().size(), 1u);  // the stopped search never asked the site
}

TEST(ResolveWorkerDirect, AnEmptyLinkDoesNothing) {
  FakeView view;
  resolve_worker(view, Text(""));
  EXPECT_TRUE(view.effects().empty());
  EXPECT_EQ(view.enters(), 0);
}

}  // namespace
}  // namespace tolvaren::testing
