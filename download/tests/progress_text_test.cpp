#include "download/progress_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "download/transfer_rate.h"

namespace tolvaren {
namespace {

TEST(ProgressText, SizesSpeedAndTimeLeftReadNaturally) {
  EXPECT_EQ(format_bytes(-5), "0 B");
  EXPECT_EQ(format_bytes(1023), "1023 B");
  EXPECT_EQ(format_bytes(1536), "1.5 KB");
  EXPECT_EQ(format_bytes(512LL * 1024 * 1024), "512.00 MB");
  EXPECT_EQ(format_bytes(5LL * 1024 * 1024 * 1024 / 4), "1.25 GB");
  EXPECT_EQ(format_time_left(0.2), "约 1 秒");
  EXPECT_EQ(format_time_left(185), "约 3 分 5 秒");
  EXPECT_EQ(format_time_left(7800), "约 2 小时 10 分");

  DownloadProgress progress;
  progress.bytes_done = 256 * 1024;
  EXPECT_EQ(describe_amount(progress), "已下载 256.0 KB");
  progress.total = 1024 * 1024;
  progress.bytes_per_second = 2048;
  EXPECT_EQ(describe_amount(progress), "已下载 256.0 KB / 1.00 MB（25%）");
  EXPECT_EQ(describe_rate(progress), "速度 2.0 KB/s");
  progress.seconds_left = 20;
  EXPECT_EQ(describe_rate(progress), "速度 2.0 KB/s，剩余时间 约 20 秒");
}

// The list's short form and the dialog's and the CLI's long one share one percentage: rounded
// down, never above 100 (a server that sends more than it announced), none while the total is
// unknown.
TEST(ProgressText, OnePercentageForEveryForm) {
  struct Case {
    int64_t done;
    int64_t total;
    std::optional<int> percent;
    const char* brief;
  };
  const Case cases[] = {
      {0, -1, std::nullopt, ""},
      {999, 1000, 99, "99%"},
      {1000, 1000, 100, "100%"},
      {1500, 1000, 100, "100%"},
  };
  for (const Case& c : cases) {
    DownloadProgress progress;
    progress.bytes_done = c.done;
    progress.total = c.total;
    EXPECT_EQ(progress_percent(progress), c.percent) << c.done;
    EXPECT_EQ(describe_progress_briefly(progress), c.brief) << c.done;
  }
  DownloadProgress progress;
  progress.bytes_done = 512;
  progress.total = 1024;
  progress.bytes_per_second = 2048;
  progress.seconds_left = 20;
  EXPECT_EQ(describe_progress_briefly(progress), "50% 2.0 KB/s 约 20 秒");
  EXPECT_EQ(describe_amount(progress), "已下载 512 B / 1.0 KB（50%）");
}

// A trickle of one byte a second against a Content-Length near 2^63 gave a time left that no
// integer holds: "剩余时间 约 -9223372036854775808 秒".
TEST(ProgressText, ATimeLeftBeyondRangeIsNotShown) {
  EXPECT_EQ(format_time_left(kMaxTimeLeftSeconds), "约 999 小时 0 分");
  for (const double beyond : {kMaxTimeLeftSeconds + 1, 1e19, 9.3e18, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(format_time_left(beyond), "") << beyond;
  }

  TransferRate rate;
  rate.add(0, 0);
  rate.add(10, 10);  // one byte a second
  DownloadProgress progress;
  progress.bytes_done = 10;
  progress.total = std::numeric_limits<int64_t>::max();
  progress.bytes_per_second = rate.bytes_per_second();
  progress.seconds_left = rate.seconds_left(progress.total);
  ASSERT_TRUE(progress.seconds_left.has_value());
  EXPECT_EQ(describe_rate(progress), "速度 1 B/s");
  EXPECT_EQ(describe_amount(progress), "已下载 10 B / 8388608.00 TB（0%）");
}

}  // namespace
}  // namespace tolvaren
