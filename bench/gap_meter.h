// GapMeter: the longest gap between successive events (ticks of a heartbeat timer, paints), for
// the window benchmarks' drivers.
#pragma once

#include <QElapsedTimer>

namespace tolvaren::bench {

// Longest gap between successive events, in ms, from start() on.
class GapMeter {
 public:
  GapMeter() = default;
  // Starts (or restarts) the meter: the first gap runs from now.
  void start() {
    clock_.start();
    *this = GapMeter{clock_};
  }
  void tick() {
    const qint64 now = clock_.elapsed();
    if (now - last_ > longest_) longest_ = now - last_;
    if (now - last_ > 100) ++over_100_;
    last_ = now;
    ++count_;
  }
  qint64 longest() const { return longest_; }
  int over_100() const { return over_100_; }
  int count() const { return count_; }

 private:
  explicit GapMeter(QElapsedTimer clock) : clock_(clock) {}
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  int over_100_ = 0;
  int count_ = 0;
};

}  // namespace tolvaren::bench
