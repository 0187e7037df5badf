// Progress wording.
#include "download/progress_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tolvaren {

// Example: 1536 gives 1.5 in KB, "1.5 KB". 1048576 gives 1024 KB, one more division, "1.00 MB".
// 1048575 stays under 1024 in KB and prints "1024.0 KB". The loop stops at TB, so larger sizes
// show more than 1024 TB.
std::string format_bytes(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit >= 1 ? "%.2f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string format_time_left(double seconds) {
  // Also false for NaN; converting a larger double to an integer is undefined.
  if (!(seconds <= kMaxTimeLeftSeconds)) return {};
  // Negative times count as 0, and ceil rounds up: 59.2 becomes 60, which takes the minutes form
  // with 0 seconds.
  const auto total = static_cast<int64_t>(std::ceil(seconds < 0 ? 0 : seconds));
  if (total < 60) return "约 " + std::to_string(total) + " 秒";
  if (total < 3600) return "约 " + std::to_string(total / 60) + " 分 " + std::to_string(total % 60) + " 秒";
  // The hours form drops the seconds, and minutes are what is left after whole hours: 7805 seconds
  // gives 2 hours 10 minutes.
  return "约 " + std::to_string(total / 3600) + " 小时 " + std::to_string(total % 3600 / 60) + " 分";
}

std::optional<int> progress_percent(const DownloadProgress& progress) {
  if (progress.total <= 0) return std::nullopt;
  // Working in double keeps bytes_done * 100 from overflowing int64. The clamp shows bytes past
  // the total as 100 and negatives as 0. Example: 1 of 3 is 33.3, shown as 33.
  const double share = static_cast<double>(progress.bytes_done) * 100 / static_cast<double>(progress.total);
  return static_cast<int>(std::clamp(std::floor(share), 0.0, 100.0));
}

std::string describe_amount(const DownloadProgress& progress) {
  std::string text = "已下载 " + format_bytes(progress.bytes_done);
  if (const std::optional<int> percent = progress_percent(progress)) {
    text += " / " + format_bytes(progress.total) + "（" + std::to_string(*percent) + "%）";
  }
  return text;
}

std::string describe_site_wait(int seconds) {
  return "网站要求等待 " + std::to_string(seconds) + " 秒";
}

std::string describe_rate(const DownloadProgress& progress) {
  // While a site wait is set, it replaces the speed and the time left altogether.
  if (progress.site_wait_seconds) return describe_site_wait(*progress.site_wait_seconds);
  // A fractional speed is cut toward zero. A speed of zero still shows here, as "0 B/s".
  std::string text = "速度 " + format_bytes(static_cast<int64_t>(progress.bytes_per_second)) + "/s";
  if (progress.seconds_left) {
    if (const std::string left = format_time_left(*progress.seconds_left); !left.empty()) text += "，剩余时间 " + left;
  }
  return text;
}

std::string describe_progress_briefly(const DownloadProgress& progress) {
  std::string text;
  // Empty parts are skipped, so a time past kMaxTimeLeftSeconds adds no stray space.
  const auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ' ';
    text += part;
  };
  if (const std::optional<int> percent = progress_percent(progress)) add(std::to_string(*percent) + "%");
  // Unlike describe_rate, the short form leaves out a zero speed.
  if (progress.bytes_per_second > 0) {
    add(format_bytes(static_cast<int64_t>(progress.bytes_per_second)) + "/s");
  }
  if (progress.seconds_left) add(format_time_left(*progress.seconds_left));
  return text;
}

}  // namespace tolvaren
