// download_list_driver: whether the window keeps painting while the download list runs a batch.
// The real window and handlers on the offscreen platform search bench/latency_site (started by
// the caller), take every hit as a row of the result list gives it, and open the download list
// for them as the list's context menu does (the window's resolver, two downloads
// at once) into a fresh folder. From the list being shown until every row shows its file saved,
// a 10 ms timer beats on the GUI thread; the driver measures the longest gap between its ticks
// and then checks every saved file against the site's bytes; open_ms is the time the GUI thread
// took to build the list before showing it. Prints one line of key=value figures; exits 0 only
// when every hit was saved with the right content.
// With --rows, no site: a download list of ROWS hits whose resolutions all fail at once (a site
// that is gone), so that every row changes twice as fast as the batch's threads go. The
// heartbeat beats from before the list is built until every row shows its failure, so the
// longest gap includes building and showing the list; peak_rss_mib is the process's peak
// resident memory. Exits 0 when every row showed its failure.
// Usage: download_list_driver SITE [HITS] [FILE_KIB]   (SITE: latency_site's 127.0.0.1:PORT)
//        download_list_driver --rows ROWS
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gap_meter.h"
#include "bench/latency_site_files.h"
#include "bench/loopback_window.h"
#include "tests/support/temp_folder.h"
#include "app/window/download_list.h"
#include "app/window/list_actions.h"
#include "app/window/main_window.h"
#include "app/window/result_list.h"
#include "app/window/ui_font.h"

namespace {

using tolvaren::DownloadListWindow;
using tolvaren::ItemPhase;
using tolvaren::ItemState;
using tolvaren::MainWindow;
using tolvaren::bench::GapMeter;

// Searches through the window and waits for the final status text; false after a minute.
bool search(MainWindow& window) {
  window.search_box()->setText(QStringLiteral("GB"));
  QEventLoop loop;
  bool done = false;
  const QString done_text = QStringLiteral("搜索完毕，单击目标项分析下载地址...");
  QObject::connect(window.address_box(), &QLineEdit::textChanged, &loop, [&](const QString& text) {
    if (text != done_text) return;
    done = true;
    loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  QTest::mouseClick(window.search_button(), Qt::LeftButton);
  loop.exec();
  return done;
}

// The site's file id in a hit's link (".../std/ID.html"), or "" when it has none.
std::string file_id(const std::string& link) {
  const std::string prefix = "/std/";
  const std::string suffix = ".html";
  const size_t at = link.rfind(prefix);
  if (at == std::string::npos || !link.ends_with(suffix)) return "";
  const size_t start = at + prefix.size();
  if (start + suffix.size() > link.size()) return "";
  const std::string id = link.substr(start, link.size() - suffix.size() - start);
  return !id.empty() && id.find_first_not_of("0123456789") == std::string::npos ? id : "";
}

// The --rows mode: ROWS rows whose resolutions fail at once, under the heartbeat.
int run_rows(int rows) {
  tolvaren::bench::LoopbackWindow loopback("127.0.0.1:9");
  if (!loopback.show()) {
    std::fprintf(stderr, "download_list_driver: the window was not shown\n");
    return 1;
  }
  std::vector<tolvaren::BatchItem> items;
  items.reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    items.push_back({"GB/T " + std::to_string(50000 + i) + "-2024 混凝土结构工程施工质量验收规范",
                     "127.0.0.1:9/std/" + std::to_string(i) + ".html"});
  }
  const tolvaren::testing::TempFolder folder;
  tolvaren::BatchSettings settings;
  settings.folder = folder.path();
  settings.resolve_round = 64;
  const auto gone = [](const tolvaren::BatchItem&, const std::atomic<bool>&, const tolvaren::SiteWaitListener&) {
    return tolvaren::ItemResolution{"", "无法连接到服务器"};
  };

  GapMeter gaps;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { gaps.tick(); });
  QEventLoop loop;
  DownloadListWindow* list = nullptr;
  qint64 open_ms = 0;
  QElapsedTimer clock;
  // Built once the heartbeat beats, so that its gaps include the building.
  QTimer::singleShot(50, &loop, [&] {
    clock.start();
    list = new DownloadListWindow(std::move(items), settings, gone, {}, &loopback.window());
    open_ms = clock.elapsed();
    QObject::connect(list, &DownloadListWindow::row_changed, &loop, [&] {
      if (list->model()->failed() + list->model()->saved() == rows) loop.quit();
    });
    list->show();
  });
  QTimer::singleShot(600000, &loop, &QEventLoop::quit);
  gaps.start();
  heartbeat.start(10);
  loop.exec();
  const qint64 all_ms = clock.elapsed();
  heartbeat.stop();
  const int finished = list ? list->model()->failed() + list->model()->saved() : 0;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "rows=%d finished=%d open_ms=%lld all_done_ms=%lld timer_ticks=%d longest_timer_gap_ms=%lld "
      "timer_gaps_over_100ms=%d peak_rss_mib=%ld\n",
      rows, finished, static_cast<long long>(open_ms), static_cast<long long>(all_ms), gaps.count(),
      static_cast<long long>(gaps.longest()), gaps.over_100(), usage.ru_maxrss / 1024);
  std::fflush(stdout);
  delete list;
  return finished == rows ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--rows") == 0) {
    const int rows = std::atoi(argv[2]);
    if (rows <= 0) {
      std::fprintf(stderr, "usage: download_list_driver --rows ROWS\n");
      return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
    QApplication app(argc, argv);
    tolvaren::apply_cjk_ui_font();
    return run_rows(rows);
  }
  const int hits = argc > 2 ? std::atoi(argv[2]) : 100;
  const int file_kib = argc > 3 ? std::atoi(argv[3]) : 64;
  if (argc < 2 || argc > 4 || hits <= 0 || file_kib <= 0) {
    std::fprintf(stderr, "usage: download_list_driver SITE [HITS] [FILE_KIB] | --rows ROWS\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  QApplication app(argc, argv);
  tolvaren::apply_cjk_ui_font();

  tolvaren::bench::LoopbackWindow loopback(argv[1]);
  MainWindow& window = loopback.window();
  tolvaren::MainView& view = loopback.view();
  if (!loopback.show()) {
    std::fprintf(stderr, "download_list_driver: the window was not shown\n");
    return 1;
  }
  if (!search(window) || window.result_list()->rowCount() != hits) {
    std::fprintf(stderr, "download_list_driver: the search listed %d of %d hits\n",
                 window.result_list()->rowCount(), hits);
    return 1;
  }

  const tolvaren::testing::TempFolder folder;
  tolvaren::BatchSettings settings;
  settings.folder = folder.path();
  settings.concurrency = 2;
  QElapsedTimer clock;
  clock.start();
  QList<int> every_row;
  for (int row = 0; row < window.result_list()->rowCount(); ++row) every_row.append(row);
  auto* list = new DownloadListWindow(tolvaren::batch_items(*window.result_list(), every_row), settings,
                                      tolvaren::window_resolver(view), {}, &window);
  const qint64 open_ms = clock.elapsed();

  // A row is finished once it shows its file saved or its failure.
  ItemState saved_state;
  saved_state.phase = ItemPhase::saved;
  const QString saved_text = DownloadListWindow::state_text(saved_state);
  std::vector<char> finished(static_cast<size_t>(hits), 0);
  int finished_rows = 0;
  QEventLoop loop;
  QObject::connect(list, &DownloadListWindow::row_changed, &loop, [&](int row) {
    const QString text = list->row_state_text(row);
    const bool done = text == saved_text || list->batch()->state(static_cast<size_t>(row)).phase ==
                                                ItemPhase::failed;
    if (!done || finished[static_cast<size_t>(row)]) return;
    finished[static_cast<size_t>(row)] = 1;
    if (++finished_rows == hits) loop.quit();
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);

  GapMeter gaps;
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { gaps.tick(); });
  gaps.start();
  heartbeat.start(10);
  clock.restart();
  list->show();
  loop.exec();
  const qint64 all_ms = clock.elapsed();
  heartbeat.stop();

  int saved = 0;
  int identical = 0;
  for (size_t row = 0; row < static_cast<size_t>(hits); ++row) {
    const ItemState state = list->batch()->state(row);
    if (state.phase != ItemPhase::saved) continue;
    ++saved;
    const std::string id = file_id(list->batch()->item(row).link);
    if (!id.empty() && tolvaren::testing::read_file(state.saved_as) ==
                           tolvaren::bench::latency_site_file(id, file_kib)) {
      ++identical;
    }
  }
  std::printf(
      "hits=%d saved=%d identical=%d open_ms=%lld all_saved_ms=%lld timer_ticks=%d "
      "longest_timer_gap_ms=%lld timer_gaps_over_100ms=%d\n",
      hits, saved, identical, static_cast<long long>(open_ms), static_cast<long long>(all_ms),
      gaps.count(), static_cast<long long>(gaps.longest()), gaps.over_100());
  std::fflush(stdout);
  // The batch's threads end with the list window, before the folder goes.
  delete list;
  return saved == hits && identical == hits ? 0 : 1;
}
