/*
 * Drives the window's event handlers against AppTest's fake view and test site, judging each by
 * the effects, messages, statuses, workers and requests the fakes record. It covers the lock made
 * when the window is created and deleted when it is destroyed, the search box's placeholder on
 * focus changes, which keywords and key codes start a search, and which address-box texts are
 * copied and downloaded.
 */
#include <gtest/gtest.h>

#include "app/handlers.h"
#include "app/shared_state.h"
#include "app/tests/app_fixture.h"
#include "app/texts.h"

namespace tolvaren::testing {
namespace {

using WindowHandlers = AppTest;

// Nothing is called here: the fixture's setup already created the window, so the lock exists and
// its single recorded effect is the address-box focus.
TEST_F(WindowHandlers, CreatedMakesTheLockAndFocusesTheAddressBox) {
  EXPECT_TRUE(g_lock.load());
  const auto effects = view_.effects();
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].kind, Effect::kFocus);
  EXPECT_EQ(effects[0].control, Control::编辑框_下载地址);
}

TEST_F(WindowHandlers, DestroyedBeforeAnyWorkerDeletesTheLock) {
  const LockHandle lock = g_lock.load();
  // With no worker started, destruction has no worker to stop, so deleting the lock is all that is
  // left to observe.
  ASSERT_FALSE(g_worker.load());
  on_window_destroyed(view_);
  // A deleted lock no longer excludes anyone: a second thread passes while this one "holds" it.
  view_.enter_lock(lock);
  // The join would never return if the deleted lock still kept the second thread out.
  std::thread([&] { view_.enter_lock(lock); }).join();
}

TEST_F(WindowHandlers, PlaceholderComesAndGoesWithTheFocus) {
  struct Case {
    Text before;
    bool focus_in;
    Text after;
  };
  const Text placeholder(texts::kPlaceholder);
  // Only the exact placeholder is emptied on focus in, and only an empty box gets it back on focus
  // out.
  const Case cases[] = {
      {placeholder, true, Text("")},      // clicking in empties it
      {Text("abc"), true, Text("abc")},
      {Text(""), false, placeholder},     // leaving it empty brings it back
      {Text("abc"), false, Text("abc")},
      {Text(" "), false, Text(" ")},      // a blank is text
      {placeholder, false, placeholder},  // typed by the user: kept on leaving...
  };
  for (const Case& c : cases) {
    view_.put_text(Control::编辑框_搜索, c.before);
    c.focus_in ? on_search_box_focus_in(view_) : on_search_box_focus_out(view_);
    EXPECT_EQ(view_.box_text(Control::编辑框_搜索), c.after)
        << "'" << c.before.bytes() << "' focus_in=" << c.focus_in;
  }
}

TEST_F(WindowHandlers, SearchRejectsAnEmptyKeywordAndThePlaceholder) {
  // Each rejected keyword is tried through both the button and the Enter key, which gives the four
  // identical messages below.
  for (const Text& keyword : {Text(""), Text(texts::kPlaceholder)}) {
    view_.put_text(Control::编辑框_搜索, keyword);
    on_search_clicked(view_);
    on_search_key_released(view_, kEnterKeyCode);
  }
  EXPECT_EQ(view_.messages(), std::vector<Text>(4, Text(texts::kNoKeyword)));
  EXPECT_TRUE(view_.statuses().empty());
  EXPECT_EQ(view_.started_workers(), 0);
  EXPECT_TRUE(site_.requests().empty());
}

TEST_F(WindowHandlers, OnlyEnterStartsASearchFromTheSearchBox) {
  view_.put_text(Control::编辑框_搜索, Text("abc"));
  // None of these codes counts as Enter: no worker starts and no status is written.
  for (int key : {10, 32, 65, 27, 0x0D + 256}) on_search_key_released(view_, key);
  EXPECT_EQ(view_.started_workers(), 0);
  EXPECT_TRUE(view_.effects().size() == 1);  // only the focus of the created window

  on_search_key_released(view_, kEnterKeyCode);
  EXPECT_EQ(view_.started_workers(), 1);
  ASSERT_FALSE(view_.statuses().empty());
  EXPECT_EQ(view_.statuses().front(), Text(texts::kSearching));
}

TEST_F(WindowHandlers, AddressHandlersActOnlyOnAnAddress) {
  struct Case {
    Text box;
    bool acts;
  };
  // The cases show that only a box beginning with lower-case "http" is acted on, even a bare
  // prefix; an upper-case scheme, a shorter text or any status text leaves everything untouched.
  const Case cases[] = {
      {Text("http://site.example/f/1.pdf"), true},
      {Text("http://"), true},  // what a download page without markers leaves
      {Text("https://site.example/a"), true},
      {Text("http"), true},
      {Text("HTTP://site.example/f/1.pdf"), false},
      {Text("htt"), false},
      {Text(""), false},
      {Text(texts::kAddressBoxInitial), false},
      {Text(texts::kSearching), false},
      {Text(texts::kResolving), false},
      {Text(texts::kResolveFailed), false},
      {Text(texts::kSearchDone), false},
  };
  for (const Case& c : cases) {
    // A fresh FakeView per case keeps the fixture's creation focus out of the effects, so an empty
    // list really means nothing happened.
    FakeView view;
    view.put_text(Control::编辑框_下载地址, c.box);
    on_address_double_clicked(view);
    on_download_clicked(view);
    const auto effects = view.effects();
    if (!c.acts) {
      EXPECT_TRUE(effects.empty()) << c.box.bytes();
      continue;
    }
    // In call order: the double-click's clipboard copy and balloon, then the download button's
    // download.
    ASSERT_EQ(effects.size(), 3u) << c.box.bytes();
    EXPECT_EQ(effects[0].kind, Effect::kClipboard);
    EXPECT_EQ(effects[0].text, c.box);
    EXPECT_EQ(effects[1].kind, Effect::kBalloon);
    EXPECT_EQ(effects[1].text, Text(texts::kAddressCopied));
    EXPECT_EQ(effects[1].row, 120);  // x and y of the mouse
    EXPECT_EQ(effects[1].column, 340);
    EXPECT_EQ(effects[2].kind, Effect::kDownload);
    EXPECT_EQ(effects[2].text, c.box);
  }
}

TEST_F(WindowHandlers, NoBalloonWhenTheClipboardRefuses) {
  view_.put_text(Control::编辑框_下载地址, Text("http://site.example/f/1.pdf"));
  // A refused copy must not be followed by a balloon claiming the address was copied.
  view_.set_clipboard_works(false);
  on_address_double_clicked(view_);
  for (const Effect& e : view_.effects()) EXPECT_NE(e.kind, Effect::kBalloon);
}

}  // namespace
}  // namespace tolvaren::testing
