// Sliding-window speed and an exponentially smoothed time left.
#include "download/transfer_rate.h"

namespace tolvaren {

void TransferRate::add(double seconds, int64_t bytes_done) {
  if (!samples_.empty() && bytes_done < samples_.back().bytes) {
    samples_.clear();
    smoothed_left_.reset();
  }
  samples_.push_back({seconds, bytes_done});
  // Keep one sample at or before the window's start so the window is always fully covered.
  while (samples_.size() > 2 && seconds - samples_[1].seconds >= kWindowSeconds) samples_.pop_front();
}

double TransferRate::bytes_per_second() const {
  if (samples_.size() < 2) return 0;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const double elapsed = last.seconds - first.seconds;
  if (elapsed <= 0) return 0;
  return static_cast<double>(last.bytes - first.bytes) / elapsed;
}

std::optional<double> TransferRate::seconds_left(int64_t total) {
  const double speed = bytes_per_second();
  if (total < 0 || samples_.empty() || speed <= 0) return std::nullopt;
  const double remaining = static_cast<double>(total - samples_.back().bytes);
  const double estimate = remaining > 0 ? remaining / speed : 0;
  smoothed_left_ = smoothed_left_ ? *smoothed_left_ + kSmoothing * (estimate - *smoothed_left_) : estimate;
  // A finished download shows no time left, whatever the average still says.
  if (estimate == 0) smoothed_left_ = 0.0;
  return smoothed_left_;
}

}  // namespace tolvaren
