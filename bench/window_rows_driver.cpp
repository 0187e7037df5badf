// window_rows_driver: how fast a long results page fills the result list, and whether the window
// keeps painting meanwhile. The real window and handlers on the offscreen platform search a
// loopback site whose results page has N hits (default 10,000); the driver clicks the search
// button and measures, from the click, the first row, the last row and the final status text,
// the longest gap between ticks of a 10 ms timer on the GUI thread, and the paints of the list.
// Prints one line of key=value figures. Usage: window_rows_driver [HITS]
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gap_meter.h"
#include "bench/loopback_window.h"
#include "tests/support/test_site.h"
#include "app/window/main_window.h"
#include "app/window/ui_font.h"

namespace {

using tolvaren::MainWindow;
using tolvaren::bench::GapMeter;

// A results page as the site writes it: one hit per line, link and title between the markers.
std::string results_page(int hits) {
  std::string page = "<html><head><meta charset=\"utf-8\"><title>搜索结果</title></head><body>\n<ul>\n";
  for (int i = 1; i <= hits; ++i) {
    const std::string n = std::to_string(i);
    page += "<li><a href=\"/std/" + n + ".html\" target=\"_blank\" title=\"标题：GB/T " + n +
            "-2020 示例建筑结构设计规范第" + n + "部分&#xD;发布日期：2020-01-01&#xD;状态：现行\">GB/T " +
            n + "</a></li>\n";
  }
  return page + "</ul></body></html>\n";
}

class PaintCounter : public QObject {
 public:
  explicit PaintCounter(GapMeter& meter) : meter_(meter) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) meter_.tick();
    return false;
  }

 private:
  GapMeter& meter_;
};

}  // namespace

int main(int argc, char** argv) {
  const int hits = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (hits <= 0) {
    std::fprintf(stderr, "usage: window_rows_driver [HITS]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  QApplication app(argc, argv);
  tolvaren::apply_cjk_ui_font();

  tolvaren::testing::TestSite site;
  site.page("/search.aspx?searchtype=0&Keyword=bench", results_page(hits));

  tolvaren::bench::LoopbackWindow loopback(site.host());
  MainWindow& window = loopback.window();
  if (!loopback.show()) {
    std::fprintf(stderr, "window_rows_driver: the window was not shown\n");
    return 1;
  }
  window.search_box()->setText(QStringLiteral("bench"));

  GapMeter timer_gaps;
  GapMeter paint_gaps;
  PaintCounter paints(paint_gaps);
  window.result_list()->viewport()->installEventFilter(&paints);
  QTimer heartbeat;
  heartbeat.setTimerType(Qt::PreciseTimer);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { timer_gaps.tick(); });

  QElapsedTimer since_click;
  qint64 first_row_ms = -1;
  qint64 last_row_ms = -1;
  qint64 done_ms = -1;
  QEventLoop loop;
  const QString done_text = QStringLiteral("搜索完毕，单击目标项分析下载地址...");
  QObject::connect(window.result_list()->model(), &QAbstractItemModel::rowsInserted, [&] {
    const int rows = window.result_list()->rowCount();
    if (rows == 1) {
      first_row_ms = since_click.elapsed();
      paint_gaps.start();  // paints are counted while the rows arrive
    }
    if (rows == hits) last_row_ms = since_click.elapsed();
  });
  QObject::connect(window.address_box(), &QLineEdit::textChanged, [&](const QString& text) {
    if (text != done_text) return;
    done_ms = since_click.elapsed();
    loop.quit();
  });
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);

  timer_gaps.start();
  heartbeat.start(10);
  since_click.start();
  QTest::mouseClick(window.search_button(), Qt::LeftButton);
  loop.exec();
  heartbeat.stop();

  const int rows = window.result_list()->rowCount();
  std::printf(
      "hits=%d rows=%d first_row_ms=%lld all_rows_ms=%lld status_ms=%lld timer_ticks=%d "
      "longest_timer_gap_ms=%lld timer_gaps_over_100ms=%d paints_while_filling=%d longest_paint_gap_ms=%lld\n",
      hits, rows, static_cast<long long>(first_row_ms), static_cast<long long>(last_row_ms),
      static_cast<long long>(done_ms), timer_gaps.count(),
      static_cast<long long>(timer_gaps.longest()), timer_gaps.over_100(), paint_gaps.count(),
      static_cast<long long>(paint_gaps.longest()));
  std::fflush(stdout);
  // Leave at once, as the program does; the worker has finished its window calls.
  std::quick_exit(rows == hits && done_ms >= 0 ? 0 : 1);
}
