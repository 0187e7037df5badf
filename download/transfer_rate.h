// Download speed and time left for a progress display: the speed over a sliding window of recent
// samples, and a time left that is smoothed so that it does not jump with every sample.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace tolvaren {

class TransferRate {
 public:
  // Records that `bytes_done` bytes were done at `seconds` (a monotonic clock; never decreasing).
  // A drop in bytes_done (a download that starts again) clears the history.
  void add(double seconds, int64_t bytes_done);
  // Bytes per second over the last few seconds; 0 until two samples lie apart.
  double bytes_per_second() const;
  // Smoothed seconds until `total` is reached; nullopt while the total or the speed is unknown.
  std::optional<double> seconds_left(int64_t total);

 private:
  struct Sample {
    double seconds;
    int64_t bytes;
  };
  static constexpr double kWindowSeconds = 3.0;
  static constexpr double kSmoothing = 0.15;  // weight of a new estimate in the running average
  std::deque<Sample> samples_;
  std::optional<double> smoothed_left_;
};

}  // namespace tolvaren
